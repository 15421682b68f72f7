#include "eventlog/Orvex_CRC.h"

#include "base/Crc32.h"

namespace tallyvane {

std::uint32_t CRC32(std::span<const std::byte> data, std::uint32_t crc) {
  return crc32(data, crc);
}

}  // namespace tallyvane
