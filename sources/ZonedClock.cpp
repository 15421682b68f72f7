#include "sources/IanaTimeZone.h"

#include <chrono>
#include <cstdint>

namespace tallyvane::platform {

namespace {

SystemTime utcFromMillis(std::int64_t millis) {
  std::int64_t days = millis / 86400000;
  std::int64_t rest = millis % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  // Civil date from days (the inverse of daysFromCivil).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  SystemTime st;
  st.year = static_cast<std::uint16_t>(y);
  st.month = static_cast<std::uint16_t>(m);
  st.day = static_cast<std::uint16_t>(d);
  st.dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.hour = static_cast<std::uint16_t>(rest / 3600000);
  st.minute = static_cast<std::uint16_t>(rest / 60000 % 60);
  st.second = static_cast<std::uint16_t>(rest / 1000 % 60);
  st.milliseconds = static_cast<std::uint16_t>(rest % 1000);
  return st;
}

}  // namespace

SystemTime ZonedClock::localNow() {
  const auto now =
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const SystemTime utc = utcFromMillis(now.time_since_epoch().count());
  SystemTime local;
  return zone_.utcToLocal(utc, local) ? local : utc;
}

}  // namespace tallyvane::platform
