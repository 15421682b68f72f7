#include "formats/hive/WindowsRuleTimeZone.h"

#include <cstdio>

#include "base/ByteReader.h"
#include "base/Calendar.h"

namespace tallyvane::platform {

namespace {

// The local wall-clock second of year `y` at which a transition happens.
std::optional<std::int64_t> transitionIn(const SystemTime& rule, std::int64_t y) {
  if (rule.month < 1 || rule.month > 12)
    return std::nullopt;
  unsigned day = 0;
  if (rule.year == 0) {
    if (rule.day < 1 || rule.day > 5 || rule.dayOfWeek > 6)
      return std::nullopt;
    const unsigned first = weekdayFromDays(daysFromCivil(y, rule.month, 1));
    day = 1 + (rule.dayOfWeek + 7 - first) % 7 + 7 * (rule.day - 1u);
    while (day > daysInMonth(y, rule.month))
      day -= 7;  // week 5 is the last such day of the month
  } else {
    // A date of one year only; other years keep it as their day of the month.
    day = rule.day;
    if (day < 1 || day > daysInMonth(y, rule.month))
      return std::nullopt;
  }
  return daysFromCivil(y, rule.month, day) * kSecondsPerDay + rule.hour * 3600 + rule.minute * 60 +
         rule.second;
}

}  // namespace

std::optional<SystemTime> TimeZoneRules::systemTimeFrom(std::span<const std::byte> bytes) {
  ByteReader r(bytes);
  if (bytes.size() < 16)
    return std::nullopt;
  SystemTime t;
  t.year = r.u16(0).value_or(0);
  t.month = r.u16(2).value_or(0);
  t.dayOfWeek = r.u16(4).value_or(0);
  t.day = r.u16(6).value_or(0);
  t.hour = r.u16(8).value_or(0);
  t.minute = r.u16(10).value_or(0);
  t.second = r.u16(12).value_or(0);
  t.milliseconds = r.u16(14).value_or(0);
  return t;
}

std::optional<TimeZoneRules> TimeZoneRules::fromTzi(std::span<const std::byte> bytes) {
  if (bytes.size() < 44)
    return std::nullopt;
  ByteReader r(bytes);
  TimeZoneRules rules;
  rules.bias = static_cast<std::int32_t>(r.u32(0).value_or(0));
  rules.standardBias = static_cast<std::int32_t>(r.u32(4).value_or(0));
  rules.daylightBias = static_cast<std::int32_t>(r.u32(8).value_or(0));
  rules.standardDate = *systemTimeFrom(bytes.subspan(12, 16));
  rules.daylightDate = *systemTimeFrom(bytes.subspan(28, 16));
  return rules;
}

bool WindowsRuleTimeZone::utcToLocal(const SystemTime& utc, SystemTime& local) {
  if (utc.year < 1601 || utc.month < 1 || utc.month > 12 || utc.day < 1 ||
      utc.day > daysInMonth(utc.year, utc.month) || utc.hour > 23 || utc.minute > 59 ||
      utc.second > 59 || utc.milliseconds > 999) {
    return false;
  }
  // Biases beyond a day are no zone's.
  const auto sane = [](std::int32_t minutes) { return minutes > -1440 && minutes < 1440; };
  if (!sane(rules_.bias) || !sane(rules_.standardBias) || !sane(rules_.daylightBias))
    return false;
  const std::int64_t t = daysFromCivil(utc.year, utc.month, utc.day) * kSecondsPerDay +
                         utc.hour * 3600 + utc.minute * 60 + utc.second;
  const std::int64_t standardOffset = (rules_.bias + rules_.standardBias) * 60LL;
  const std::int64_t daylightOffset = (rules_.bias + rules_.daylightBias) * 60LL;
  bool daylight = false;
  // The year the transitions are taken from is the one in standard time.
  const std::int64_t year = civilFromDays(floorDays(t - standardOffset)).year;
  const auto starts = transitionIn(rules_.daylightDate, year);
  const auto ends = transitionIn(rules_.standardDate, year);
  if (starts && ends) {
    // The start is written in standard time, the end in daylight time.
    const std::int64_t startUtc = *starts + standardOffset;
    const std::int64_t endUtc = *ends + daylightOffset;
    daylight = startUtc < endUtc ? (t >= startUtc && t < endUtc) : (t >= startUtc || t < endUtc);
  }
  const std::int64_t localSeconds = t - (daylight ? daylightOffset : standardOffset);
  std::int64_t days = localSeconds / kSecondsPerDay;
  std::int64_t rest = localSeconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  if (date.year < 1 || date.year > 30827)
    return false;
  local.year = static_cast<std::uint16_t>(date.year);
  local.month = static_cast<std::uint16_t>(date.month);
  local.day = static_cast<std::uint16_t>(date.day);
  local.dayOfWeek = static_cast<std::uint16_t>(weekdayFromDays(days));
  local.hour = static_cast<std::uint16_t>(rest / 3600);
  local.minute = static_cast<std::uint16_t>(rest / 60 % 60);
  local.second = static_cast<std::uint16_t>(rest % 60);
  local.milliseconds = utc.milliseconds;
  return true;
}

std::string WindowsRuleTimeZone::describe() const {
  const std::int32_t offset = -(rules_.bias + rules_.standardBias);
  const std::int32_t magnitude = offset < 0 ? -offset : offset;
  char text[48];
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d%s", offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60 % 100), static_cast<int>(magnitude % 60),
                rules_.daylightDate.month != 0 && rules_.standardDate.month != 0
                    ? " with daylight saving"
                    : "");
  return text;
}

}  // namespace tallyvane::platform
