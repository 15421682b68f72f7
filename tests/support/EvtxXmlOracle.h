#pragma once
// A second reading of .evtx events for the tests to hold our parser to. It
// maps an event's XML rendering (as libevtx or another tool gives it) to the
// record the classic event log API hands out for it, the way the parser maps
// the binary XML it walks; and it gives the parser's events one by one as
// EvtxEvent, before they are laid out as records, so that the two can be
// compared event by event. Nothing in the product uses it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/evtx/EvtxEventLogService.h"
#include "formats/evtx/EvtxEventMapping.h"
#include "formats/evtx/EvtxParser.h"

namespace tallyvane::platform {

// What a reader that renders events as XML offers for one record: the XML is
// the primary source; the separate values stand in when the XML lacks an
// element or could not be rendered.
struct EvtxXmlEventValues : EvtxEventValues {
  std::optional<std::uint32_t> eventIdentifier;
  std::optional<std::uint32_t> qualifiers;
  std::optional<std::uint8_t> level;
  std::string sourceName;  // the event source name, else the provider name
  std::string computerName;
  std::string userSid;  // text form, "S-1-5-18"
  std::vector<std::string> strings;
  std::string xml;  // the event as XML (UTF-8), or empty
};

// One mapped event.
struct EvtxEvent {
  EventLogRecordFields fields;  // fields.recordNumber is left 0; the log numbers its records
  // EventRecordID of the event as its XML states it (the number it had in the
  // live log), and the record header's identifier.
  std::optional<std::uint64_t> eventRecordId;
  std::optional<std::uint64_t> headerIdentifier;
  std::string channel;  // the log the event belongs to ("System"), or empty
};

EvtxEvent mapEvtxEvent(const EvtxXmlEventValues& values);

// What an event's XML says, element by element, however it was read. Only the
// first <System>, <EventData> and <UserData> below the root count, and within
// them the first element of each name.
struct EvtxEventParts : EvtxSystemNumbers {
  bool hasRoot = false;    // the event could be read at all
  bool hasSystem = false;  // <System>
  bool hasProvider = false;
  std::optional<std::string> providerName, eventSourceName;
  std::optional<std::string> computer, channel;  // with surrounding white space removed
  std::vector<std::byte> userSid;                // <Security UserID>, binary
  // <EventData>'s Data and ComplexData texts and its Binary bytes, or the
  // texts of <UserData>'s leaf elements; `hasBody` when either element exists.
  bool hasBody = false;
  std::vector<std::string> strings;
  std::vector<std::byte> data;
};

// The record of an event from its parts; `fallback` gives what the parts lack
// (its xml is not looked at).
EvtxEvent mapEvtxEventParts(EvtxEventParts parts, const EvtxXmlEventValues& fallback);

// Mapped events laid out as records, and ordered and numbered into `file` the
// way the parser's records are.
EvtxLaidOutEvents layOutEvtxEvents(std::vector<EvtxEvent> events);
void assembleEvtxLog(std::vector<EvtxEvent> events, std::string_view fallbackName,
                     EvtxLogFile& file);

struct EvtxParseResult : EvtxParseCounts {
  std::vector<EvtxEvent> events;  // in file order
};

// Reads every chunk of a .evtx file as parseEvtxRecords does, giving each event
// as an EvtxEvent.
EvtxParseResult parseEvtxChunks(std::span<const std::byte> file, unsigned threads = 1);

// Reads one event record's binary XML (the bytes after its 24-byte header,
// inside the chunk `chunk`, starting at chunk offset `begin` and ending at
// `end`). False when the binary XML is broken before its root element ends.
bool parseEvtxEvent(std::span<const std::byte> chunk, std::uint32_t begin, std::uint32_t end,
                    EvtxEventParts& parts);

}  // namespace tallyvane::platform
