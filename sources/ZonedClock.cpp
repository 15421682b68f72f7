#include "sources/IanaTimeZone.h"

#include <chrono>
#include <cstdint>

#include "base/Calendar.h"

namespace tallyvane::platform {

namespace {

SystemTime utcFromMillis(std::int64_t millis) {
  const std::int64_t days = millis / 86400000 - (millis % 86400000 < 0 ? 1 : 0);
  const std::int64_t rest = millis - days * 86400000;
  const CivilDate date = civilFromDays(days);
  SystemTime st;
  st.year = static_cast<std::uint16_t>(date.year);
  st.month = static_cast<std::uint16_t>(date.month);
  st.day = static_cast<std::uint16_t>(date.day);
  st.dayOfWeek = static_cast<std::uint16_t>(weekdayFromDays(days));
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
