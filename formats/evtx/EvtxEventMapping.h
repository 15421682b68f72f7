#pragma once
// How one event of a .evtx file becomes the EVENTLOGRECORD that the classic
// event log API hands out for it: the numbers of the event's <System> and its
// record header, the texts of its times, SIDs, numbers and binary data, and
// the events laid out as records with what ordering them and naming their log
// needs. It needs no parser itself, so it is portable and tested on its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/evt/EventLogRecord.h"

namespace tallyvane::platform {

// Keywords of the Security log's audit events.
inline constexpr std::uint64_t kEvtxKeywordAuditFailure = 0x0010000000000000ULL;
inline constexpr std::uint64_t kEvtxKeywordAuditSuccess = 0x0020000000000000ULL;

// What a record offers beside its event: the record header's fields.
struct EvtxEventValues {
  std::optional<std::uint64_t> identifier;   // the record header's identifier
  std::optional<std::uint64_t> writtenTime;  // FILETIME of the record header
};

// Events laid out as the records they are served as (record number 0), with
// what ordering the records and naming the log needs of each.
struct EvtxRecordKey {
  std::optional<std::uint64_t> eventRecordId;
  std::optional<std::uint64_t> headerIdentifier;
  std::uint32_t channel = 0;  // index into EvtxLaidOutEvents::channels
};
struct EvtxLaidOutEvents {
  std::vector<std::span<std::byte>> records;         // in file order
  std::vector<EvtxRecordKey> keys;                   // one a record
  std::vector<std::string> channels{std::string()};  // the channels named; 0 is none
  std::shared_ptr<void> owner;                       // holds the records' bytes
};

// What an event's XML says, element by element, however it was read (from XML
// text, or straight from the binary XML of a .evtx record). Only the first
// <System>, <EventData> and <UserData> below the root count, and within them
// the first element of each name.
struct EvtxSystemNumbers {
  std::optional<std::uint64_t> eventId, qualifiers, level, keywords, task, eventRecordId;
  std::optional<std::uint32_t> timeCreated;  // <TimeCreated SystemTime>, seconds
};

// The numbers of an event's record (event identifier, type, category, times)
// from the numbers of the event's <System> and its record header: the written
// time is the header's, which also stands in for a missing creation time.
void mapEvtxSystemNumbers(const EvtxSystemNumbers& numbers, const EvtxEventValues& header,
                          EventLogRecordFields& fields);

// A decimal or "0x" hexadecimal unsigned number, white space around it
// allowed; nothing for any other text.
std::optional<std::uint64_t> parseEvtxUnsigned(std::string_view text);
// `text` without the white space around it.
std::string_view trimEvtxSpace(std::string_view text);
// The same two for UTF-16 text.
std::optional<std::uint64_t> parseEvtxUnsigned(std::u16string_view text);
std::u16string_view trimEvtxSpace(std::u16string_view text);

// The EventType the classic API gives for an event's level and keywords:
// audit keywords first, then levels 1 and 2 error, 3 warning, all others
// information.
std::uint16_t evtxEventType(std::uint8_t level, std::uint64_t keywords);

// Seconds since 1970-01-01 UTC of an XML time "2017-03-23T05:03:27.1103590Z"
// (fractions dropped), or nothing when the text is no such time. Times outside
// the 32-bit range are clamped to it.
std::optional<std::uint32_t> evtxXmlTimeToUnix(std::string_view text);
// Seconds since 1970-01-01 UTC of a FILETIME, clamped to the 32-bit range.
std::uint32_t fileTimeToUnixSeconds(std::uint64_t fileTime);

// A SID in text form ("S-1-5-21-1-2-3-1001") as its binary form; empty when the
// text is no SID.
std::vector<std::byte> sidFromText(std::string_view text);

// A hexadecimal text ("0A1B") as bytes; empty when the text is not an even
// number of hexadecimal digits.
std::vector<std::byte> bytesFromHex(std::string_view text);

}  // namespace tallyvane::platform
