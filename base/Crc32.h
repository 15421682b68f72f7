#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final complement), the checksum of zip, PNG, the .evtx file and
// chunk headers and the compound files the journal is stored in.
//
// Long runs (a .evtx chunk's 64 KiB) take sixteen bytes a step through sixteen
// tables, or 64 bytes a step with carry-less multiplication where the
// processor has it (checked once at run time).
#include <cstddef>
#include <cstdint>
#include <span>

namespace tallyvane {

// The CRC-32 of `bytes`; pass the result of an earlier call as `crc` to go on
// over more bytes.
std::uint32_t crc32(std::span<const std::byte> bytes, std::uint32_t crc = 0);

}  // namespace tallyvane
