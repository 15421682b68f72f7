#pragma once
// Our own reader of the .evtx format: the file header, its 64 KiB chunks and
// their checksums (EvtxLayout.h, EvtxChunks.h), the event records in them and
// the binary XML of each event (BinXmlWalker.h: templates, substitution
// values, the chunk's string and template tables). It makes no XML text:
// walking an event's binary XML it keeps only what the EVENTLOGRECORD of the
// event needs, and lays each event out as that record.
//
// Speed: a template's tokens are read once per chunk and replayed for each of
// its instances; texts stay UTF-16 as the file holds them; parseEvtxRecords
// lays each event out as its record on the thread that read its chunk.
//
// Damage: a chunk whose header or records fail their checksum is left out and
// counted; a file whose header was not flushed (dirty) is read chunk by chunk
// as far as chunks are found; a file cut short gives every whole record in it.
// Every read goes through ByteReader, so nothing outside the file is read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/evtx/EvtxEventMapping.h"
#include "formats/evtx/EvtxLayout.h"

namespace tallyvane::platform {

// What reading the chunks of one file found.
struct EvtxParseCounts {
  std::size_t records = 0;            // event records found in good chunks
  std::size_t unreadableRecords = 0;  // of those, records whose event could not be read
  std::size_t recoveredRecords = 0;   // left-overs of older records in free space, not read
  std::size_t chunks = 0;             // chunks read
  std::size_t badChunks = 0;          // chunks left out for a bad signature or checksum
  bool dirty = false;                 // the header says it was not flushed
  bool truncated = false;             // the file ends inside a chunk
  bool badHeader = false;             // the file header fails its checksum
};

struct EvtxParsedRecords : EvtxParseCounts {
  EvtxLaidOutEvents laidOut;
};

// Reads every chunk of a .evtx file held in `file` (which starts with the
// signature), each event laid out as its record while the chunks are read (on
// the reading threads). `threads` above 1 reads chunks in parallel where there
// are enough of them; the result is the same.
EvtxParsedRecords parseEvtxRecords(std::span<const std::byte> file, unsigned threads = 1);

}  // namespace tallyvane::platform
