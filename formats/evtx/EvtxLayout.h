#pragma once
// The fixed parts of a .evtx file, with the format's own field names: the file
// header (its first 128 bytes, in a 4 KiB block), the 64 KiB chunks with their
// 512-byte headers, and the 24-byte header of each event record. Each is read
// field by field through ByteReader, at the field's offset in the struct, so
// a short or damaged file is never read past its end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/ByteReader.h"

namespace tallyvane::platform {

inline constexpr std::size_t kEvtxFileHeaderSize = 4096;  // the header block
inline constexpr std::size_t kEvtxChunkSize = 65536;
inline constexpr std::size_t kEvtxChunkHeaderSize = 512;  // with the string and template tables

inline constexpr std::string_view kEvtxChunkSignature{"ElfChnk\0", 8};
inline constexpr std::uint32_t kEvtxRecordSignature = 0x00002A2A;  // "**\0\0"

// FileFlags.
inline constexpr std::uint32_t kEvtxFileFlagDirty = 0x1;  // not flushed since it was written
inline constexpr std::uint32_t kEvtxFileFlagFull = 0x2;

// The file header, the first 128 bytes of its block.
struct EvtxFileHeader {
  std::array<std::uint8_t, 8> Signature;  // "ElfFile\0"
  std::uint64_t FirstChunkNumber;
  std::uint64_t LastChunkNumber;
  std::uint64_t NextRecordIdentifier;
  std::uint32_t HeaderSize;  // 128
  std::uint16_t MinorVersion;
  std::uint16_t MajorVersion;
  std::uint16_t HeaderBlockSize;  // 4096
  std::uint16_t NumberOfChunks;
  std::array<std::uint8_t, 76> Unknown;
  std::uint32_t FileFlags;
  std::uint32_t Checksum;  // CRC-32 of the 120 bytes before FileFlags
};
static_assert(sizeof(EvtxFileHeader) == 128);
static_assert(offsetof(EvtxFileHeader, HeaderBlockSize) == 40);
static_assert(offsetof(EvtxFileHeader, FileFlags) == 120);
static_assert(offsetof(EvtxFileHeader, Checksum) == 124);

// The header of a chunk, its first 512 bytes.
struct EvtxChunkHeader {
  std::array<std::uint8_t, 8> Signature;  // "ElfChnk\0"
  std::uint64_t FirstEventRecordNumber;
  std::uint64_t LastEventRecordNumber;
  std::uint64_t FirstEventRecordIdentifier;
  std::uint64_t LastEventRecordIdentifier;
  std::uint32_t HeaderSize;  // 128
  std::uint32_t LastEventRecordDataOffset;
  std::uint32_t FreeSpaceOffset;       // where the records end, from the chunk's start
  std::uint32_t EventRecordsChecksum;  // CRC-32 of the records, up to FreeSpaceOffset
  std::array<std::uint8_t, 64> Unknown;
  std::uint32_t Flags;
  // CRC-32 of the 120 bytes before Flags and of the tables after the checksum.
  std::uint32_t HeaderChecksum;
  std::array<std::uint32_t, 64> CommonStringOffsets;
  std::array<std::uint32_t, 32> TemplatePointers;
};
static_assert(sizeof(EvtxChunkHeader) == kEvtxChunkHeaderSize);
static_assert(offsetof(EvtxChunkHeader, FreeSpaceOffset) == 48);
static_assert(offsetof(EvtxChunkHeader, EventRecordsChecksum) == 52);
static_assert(offsetof(EvtxChunkHeader, Flags) == 120);
static_assert(offsetof(EvtxChunkHeader, HeaderChecksum) == 124);
static_assert(offsetof(EvtxChunkHeader, CommonStringOffsets) == 128);

// The header of an event record; the event's binary XML follows it, and a
// copy of Size ends the record.
struct EvtxEventRecordHeader {
  std::uint32_t Signature;  // kEvtxRecordSignature
  std::uint32_t Size;       // of the whole record, both Size fields included
  std::uint64_t EventRecordIdentifier;
  std::uint64_t WrittenTime;  // FILETIME
};
static_assert(sizeof(EvtxEventRecordHeader) == 24);
inline constexpr std::uint32_t kEvtxRecordHeaderSize = sizeof(EvtxEventRecordHeader);
// The smallest record: its header and the closing copy of Size.
inline constexpr std::uint32_t kEvtxRecordMinimumSize = kEvtxRecordHeaderSize + 4;

// The checksums of the headers cover the bytes up to the flags before them
// (and, for a chunk, its tables after the checksum).
inline constexpr std::size_t kEvtxFileHeaderChecksummed = offsetof(EvtxFileHeader, FileFlags);
inline constexpr std::size_t kEvtxChunkHeaderChecksummed = offsetof(EvtxChunkHeader, Flags);
inline constexpr std::size_t kEvtxChunkTablesOffset =
    offsetof(EvtxChunkHeader, CommonStringOffsets);

// The file header's flags and checksum; nothing when the file is too short to
// hold them.
inline std::optional<std::uint32_t> evtxFileFlags(const ByteReader& file) {
  return file.u32(offsetof(EvtxFileHeader, FileFlags));
}
inline std::optional<std::uint32_t> evtxFileChecksum(const ByteReader& file) {
  return file.u32(offsetof(EvtxFileHeader, Checksum));
}

// The chunk header's fields the reader checks. The chunk must hold its whole
// header.
struct EvtxChunkChecks {
  std::uint32_t FreeSpaceOffset = 0;
  std::uint32_t EventRecordsChecksum = 0;
  std::uint32_t HeaderChecksum = 0;
};
inline std::optional<EvtxChunkChecks> readEvtxChunkChecks(const ByteReader& chunk) {
  if (!chunk.has(0, kEvtxChunkHeaderSize))
    return std::nullopt;
  return EvtxChunkChecks{*chunk.u32(offsetof(EvtxChunkHeader, FreeSpaceOffset)),
                         *chunk.u32(offsetof(EvtxChunkHeader, EventRecordsChecksum)),
                         *chunk.u32(offsetof(EvtxChunkHeader, HeaderChecksum))};
}

// The record header at chunk offset `pos`: nothing when it is not all inside
// the chunk or does not start with the record signature.
inline std::optional<EvtxEventRecordHeader> readEvtxRecordHeader(const ByteReader& chunk,
                                                                 std::uint64_t pos) {
  if (!chunk.has(pos, kEvtxRecordHeaderSize))
    return std::nullopt;
  EvtxEventRecordHeader h{};
  h.Signature = *chunk.u32(pos + offsetof(EvtxEventRecordHeader, Signature));
  if (h.Signature != kEvtxRecordSignature)
    return std::nullopt;
  h.Size = *chunk.u32(pos + offsetof(EvtxEventRecordHeader, Size));
  h.EventRecordIdentifier =
      *chunk.u64(pos + offsetof(EvtxEventRecordHeader, EventRecordIdentifier));
  h.WrittenTime = *chunk.u64(pos + offsetof(EvtxEventRecordHeader, WrittenTime));
  return h;
}

// Whether the record whose header is `h`, at chunk offset `pos`, ends within
// `limit` with the copy of its size.
inline bool evtxRecordFits(const ByteReader& chunk, std::uint64_t pos,
                           const EvtxEventRecordHeader& h, std::uint64_t limit) {
  return h.Size >= kEvtxRecordMinimumSize && pos + h.Size <= limit &&
         chunk.u32(pos + h.Size - 4) == h.Size;
}

}  // namespace tallyvane::platform
