// The hive registry of a build without hivex's headers: it reads no hive, and
// says so for every hive it is given; the installation's other parts are read
// as usual.
#include "formats/hive/HiveRegistry.h"

namespace tallyvane::platform {

struct HiveRegistry::Hive {};

HiveRegistry::HiveRegistry() = default;
HiveRegistry::~HiveRegistry() = default;

bool HiveRegistry::hiveHasPendingLog(const std::string&) {
  return false;
}

bool HiveRegistry::addHive(const HiveFile& file, std::string& error) {
  error = file.path +
          ": cannot be read (this build reads no registry hives: it was built "
          "without hivex)";
  return false;
}

bool HiveRegistry::positionOf(RegKey, Position&) const {
  return false;
}
std::uint32_t HiveRegistry::step(Position&, std::string_view) const {
  return kErrorFileNotFound;
}
RegKey HiveRegistry::newHandle(Position) {
  return kNoKey;
}
std::uint32_t HiveRegistry::connect(std::string_view, RegKey, RegKey& result) {
  result = kNoKey;
  return kErrorBadNetpath;
}
std::uint32_t HiveRegistry::openKey(RegKey, std::string_view, std::uint32_t, RegKey& result) {
  result = kNoKey;
  return kErrorFileNotFound;
}
std::uint32_t HiveRegistry::enumKey(RegKey, std::uint32_t, std::uint32_t, std::string&) {
  return kErrorNoMoreItems;
}
std::uint32_t HiveRegistry::queryValue(RegKey, std::string_view, std::uint32_t&,
                                       std::span<std::byte>, std::uint32_t&) {
  return kErrorFileNotFound;
}
std::uint32_t HiveRegistry::closeKey(RegKey) {
  return kErrorSuccess;
}

}  // namespace tallyvane::platform
