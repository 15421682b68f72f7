#include "sources/IanaTimeZone.h"

#include <unicode/ucal.h>

#include <cstdint>

#include "base/Calendar.h"
#include "base/Unicode.h"

namespace tallyvane::platform {

namespace {

bool validUtc(const SystemTime& utc) {
  return utc.year >= 1601 && utc.year <= 30827 && utc.month >= 1 && utc.month <= 12 &&
         utc.day >= 1 && utc.day <= 31 && utc.hour <= 23 && utc.minute <= 59 && utc.second <= 59 &&
         utc.milliseconds <= 999;
}

}  // namespace

struct IanaTimeZone::Calendar {
  UCalendar* calendar = nullptr;
  ~Calendar() {
    if (calendar != nullptr)
      ucal_close(calendar);
  }
};

IanaTimeZone::IanaTimeZone(std::string id) : id_(std::move(id)), calendar_(new Calendar) {
  const std::u16string zone = utf8ToUtf16(id_);
  const auto* chars = reinterpret_cast<const UChar*>(zone.data());
  const auto length = static_cast<int32_t>(zone.size());
  // ICU quietly turns a name it does not know into "Etc/Unknown" (UTC); such a
  // name is refused here instead.
  UChar canonical[128];
  UBool isSystemId = false;
  UErrorCode status = U_ZERO_ERROR;
  ucal_getCanonicalTimeZoneID(chars, length, canonical, 128, &isSystemId, &status);
  if (U_FAILURE(status))
    return;
  status = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(chars, length, "en_US_POSIX", UCAL_GREGORIAN, &status);
  if (U_FAILURE(status)) {
    if (calendar != nullptr)
      ucal_close(calendar);
    return;
  }
  calendar_->calendar = calendar;
}

IanaTimeZone::~IanaTimeZone() = default;

bool IanaTimeZone::available() {
  return calendar_->calendar != nullptr;
}

bool IanaTimeZone::utcToLocal(const SystemTime& utc, SystemTime& local) {
  if (calendar_->calendar == nullptr || !validUtc(utc))
    return false;
  const std::int64_t days = daysFromCivil(utc.year, utc.month, utc.day);
  const std::int64_t millis = days * 86400000 + utc.hour * 3600000LL + utc.minute * 60000LL +
                              utc.second * 1000LL + utc.milliseconds;
  UCalendar* c = calendar_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  ucal_setMillis(c, static_cast<UDate>(millis), &status);
  const auto field = [&](UCalendarDateFields f) {
    return static_cast<std::uint16_t>(ucal_get(c, f, &status));
  };
  SystemTime out;
  out.year = static_cast<std::uint16_t>(ucal_get(c, UCAL_EXTENDED_YEAR, &status));
  out.month = static_cast<std::uint16_t>(field(UCAL_MONTH) + 1);
  out.day = field(UCAL_DATE);
  out.dayOfWeek = static_cast<std::uint16_t>(field(UCAL_DAY_OF_WEEK) - 1);
  out.hour = field(UCAL_HOUR_OF_DAY);
  out.minute = field(UCAL_MINUTE);
  out.second = field(UCAL_SECOND);
  out.milliseconds = field(UCAL_MILLISECOND);
  if (U_FAILURE(status))
    return false;
  local = out;
  return true;
}

std::string ianaZoneForWindowsZone(std::string_view windowsName) {
  const std::u16string name = utf8ToUtf16(windowsName);
  UChar result[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucal_getTimeZoneIDForWindowsID(reinterpret_cast<const UChar*>(name.data()),
                                                        static_cast<int32_t>(name.size()), nullptr,
                                                        result, 128, &status);
  if (U_FAILURE(status) || length <= 0 || length >= 128)
    return {};
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(result),
                                         static_cast<std::size_t>(length)));
}

}  // namespace tallyvane::platform
