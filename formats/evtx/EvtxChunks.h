#pragma once
// Reading the chunks of a .evtx file: each chunk's header and checksums, the
// event records in it, and the threads that read runs of chunks in parallel.
// What becomes of each event is up to a Sink, whose add(parts, values) is
// called for every event that could be read, in file order per thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "base/ByteReader.h"
#include "base/Crc32.h"
#include "formats/evtx/BinXmlWalker.h"
#include "formats/evtx/EvtxLayout.h"
#include "formats/evtx/EvtxParser.h"

namespace tallyvane::platform::evtx {

struct ChunkCounts {
  std::size_t records = 0;
  std::size_t unreadable = 0;
  std::size_t recovered = 0;
  std::size_t chunks = 0;
  std::size_t badChunks = 0;
  bool truncated = false;
};

inline bool allZero(std::span<const std::byte> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

// What one thread keeps while it reads its chunks.
struct ChunkReader {
  EventWalker walker;
  RawParts parts;

  template <typename Sink>
  void read(std::span<const std::byte> bytes, ChunkCounts& out, Sink& sink) {
    const ByteReader chunk(bytes);
    if (bytes.size() < kEvtxChunkSize && !allZero(bytes))
      out.truncated = true;  // the file ends inside the chunk
    const auto header = readEvtxChunkChecks(chunk);
    if (!header)
      return;
    if (std::memcmp(bytes.data(), kEvtxChunkSignature.data(), kEvtxChunkSignature.size()) != 0) {
      // A chunk never written is all zeros; anything else is damage.
      if (!allZero(bytes.first(kEvtxChunkHeaderSize)))
        ++out.badChunks;
      return;
    }
    const std::uint32_t headerCrc =
        crc32(bytes.subspan(kEvtxChunkTablesOffset, kEvtxChunkHeaderSize - kEvtxChunkTablesOffset),
              crc32(bytes.first(kEvtxChunkHeaderChecksummed)));
    if (headerCrc != header->HeaderChecksum) {
      ++out.badChunks;
      return;
    }
    const std::uint32_t freeOffset = header->FreeSpaceOffset;
    if (freeOffset < kEvtxChunkHeaderSize || freeOffset > kEvtxChunkSize) {
      ++out.badChunks;
      return;
    }
    std::uint32_t limit = freeOffset;
    if (freeOffset > bytes.size()) {
      // Cut short: no checksum to check, but every whole record counts.
      limit = static_cast<std::uint32_t>(bytes.size());
    } else if (crc32(bytes.subspan(kEvtxChunkHeaderSize, freeOffset - kEvtxChunkHeaderSize)) !=
               header->EventRecordsChecksum) {
      ++out.badChunks;
      return;
    }
    ++out.chunks;

    walker.setChunk(chunk);
    std::uint32_t pos = kEvtxChunkHeaderSize;
    while (std::uint64_t{pos} + kEvtxRecordMinimumSize <= limit) {
      const auto record = readEvtxRecordHeader(chunk, pos);
      if (!record || !evtxRecordFits(chunk, pos, *record, limit))
        break;
      ++out.records;
      EvtxEventValues values;
      values.identifier = record->EventRecordIdentifier;
      values.writtenTime = record->WrittenTime;
      if (walker.read(pos + kEvtxRecordHeaderSize, pos + record->Size - 4, parts))
        sink.add(parts, values);
      else
        ++out.unreadable;
      pos += record->Size;
    }

    // Left-overs of older records in the chunk's free space: counted, not read.
    for (pos = (pos + 7) & ~7u; std::uint64_t{pos} + kEvtxRecordMinimumSize <= bytes.size();
         pos += 8) {
      const auto record = readEvtxRecordHeader(chunk, pos);
      if (record && evtxRecordFits(chunk, pos, *record, bytes.size())) {
        ++out.recovered;
        pos += (record->Size & ~7u) - 8;
      }
    }
  }
};

template <typename Sink>
struct ThreadResult {
  ChunkCounts counts;
  Sink sink;
};

// Reads every chunk of the file into one Sink per thread, the threads taking
// consecutive runs of chunks, and sums up the counts.
template <typename Sink>
std::vector<ThreadResult<Sink>> readAllChunks(std::span<const std::byte> file, unsigned threads,
                                              EvtxParseCounts& counts) {
  const ByteReader header(file);
  counts.dirty = (evtxFileFlags(header).value_or(0) & kEvtxFileFlagDirty) != 0;
  if (file.size() >= offsetof(EvtxFileHeader, Checksum))
    counts.badHeader =
        crc32(file.first(kEvtxFileHeaderChecksummed)) != evtxFileChecksum(header).value_or(0);
  if (file.size() <= kEvtxFileHeaderSize)
    return {};
  // Every chunk the file holds, whatever its header says: a header that was
  // not flushed may count fewer.
  const std::size_t chunks =
      (file.size() - kEvtxFileHeaderSize + kEvtxChunkSize - 1) / kEvtxChunkSize;

  std::vector<ThreadResult<Sink>> parts(std::clamp<std::size_t>(threads, 1, 8));
  if (chunks < 8 * parts.size())
    parts.resize(1);  // too few chunks to pay for a thread
  const std::size_t per = (chunks + parts.size() - 1) / parts.size();
  auto readRun = [&](std::size_t k) {
    const std::size_t first = std::min(chunks, k * per);
    const std::size_t last = std::min(chunks, first + per);
    ChunkReader reader;
    parts[k].sink.expect((last - first) * kEvtxChunkSize);
    for (std::size_t i = first; i < last; ++i) {
      const std::size_t offset = kEvtxFileHeaderSize + i * kEvtxChunkSize;
      const std::size_t size = std::min(kEvtxChunkSize, file.size() - offset);
      reader.read(file.subspan(offset, size), parts[k].counts, parts[k].sink);
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t k = 1; k < parts.size(); ++k)
    workers.emplace_back(readRun, k);
  readRun(0);
  for (auto& w : workers)
    w.join();

  for (const auto& p : parts) {
    counts.records += p.counts.records;
    counts.unreadableRecords += p.counts.unreadable;
    counts.recoveredRecords += p.counts.recovered;
    counts.chunks += p.counts.chunks;
    counts.badChunks += p.counts.badChunks;
    counts.truncated = counts.truncated || p.counts.truncated;
  }
  return parts;
}

}  // namespace tallyvane::platform::evtx
