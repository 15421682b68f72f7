// Time zones by name in a build without ICU's headers: it knows no zone by
// name, so an installation's zone is taken from the rules stored with it.
#include "sources/IanaTimeZone.h"

namespace tallyvane::platform {

struct IanaTimeZone::Calendar {};

IanaTimeZone::IanaTimeZone(std::string id) : id_(std::move(id)), calendar_(new Calendar) {}
IanaTimeZone::~IanaTimeZone() = default;
bool IanaTimeZone::available() {
  return false;
}
bool IanaTimeZone::utcToLocal(const SystemTime&, SystemTime&) {
  return false;
}
std::string ianaZoneForWindowsZone(std::string_view) {
  return {};
}
std::string zoneNamesUnavailable() {
  return "this build reads no time zone names";
}

}  // namespace tallyvane::platform
