#include "formats/evtx/EvtxEventMapping.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/Calendar.h"
#include "base/Unicode.h"
#include "platform/Accounts.h"

namespace tallyvane::platform {

namespace {

// The same for UTF-8 text and for UTF-16 text (the .evtx parser's).
template <typename Char>
std::basic_string_view<Char> trimSpaceOf(std::basic_string_view<Char> text) {
  auto space = [](Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string_view trimSpace(std::string_view text) {
  return trimSpaceOf(text);
}

// A decimal or "0x" hexadecimal unsigned number, white space around it
// allowed; nothing for a sign, another character or more than 64 bits.
template <typename Char>
std::optional<std::uint64_t> parseUnsignedOf(std::basic_string_view<Char> text) {
  text = trimSpaceOf(text);
  std::uint64_t base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (const Char c : text) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint64_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    else
      return std::nullopt;
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
      return std::nullopt;  // too large
    value = value * base + digit;
  }
  return value;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
  return parseUnsignedOf(text);
}
std::uint32_t clampSeconds(std::int64_t seconds) {
  if (seconds < 0)
    return 0;
  if (seconds > std::numeric_limits<std::uint32_t>::max())
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(seconds);
}
}  // namespace

std::uint16_t evtxEventType(std::uint8_t level, std::uint64_t keywords) {
  if ((keywords & kEvtxKeywordAuditFailure) != 0)
    return kEventLogAuditFailure;
  if ((keywords & kEvtxKeywordAuditSuccess) != 0)
    return kEventLogAuditSuccess;
  switch (level) {
    case 1:  // critical
    case 2:
      return kEventLogErrorType;
    case 3:
      return kEventLogWarningType;
    default:
      return kEventLogInformationType;
  }
}

std::optional<std::uint32_t> evtxXmlTimeToUnix(std::string_view text) {
  text = trimSpace(text);
  // YYYY-MM-DDTHH:MM:SS, then an optional fraction and zone designator.
  if (text.size() < 19)
    return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!year || !month || !day || !hour || !minute || !second)
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60)
    return std::nullopt;
  const std::int64_t days =
      daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  return clampSeconds(days * 86400 + *hour * 3600 + *minute * 60 + *second);
}

std::uint32_t fileTimeToUnixSeconds(std::uint64_t fileTime) {
  constexpr std::int64_t kEpochDifference = 11644473600;  // 1601-01-01 to 1970-01-01
  return clampSeconds(static_cast<std::int64_t>(fileTime / 10000000) - kEpochDifference);
}

std::vector<std::byte> sidFromText(std::string_view text) {
  text = trimSpace(text);
  if (!(text.starts_with("S-1-") || text.starts_with("s-1-")))
    return {};
  text.remove_prefix(4);
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t dash = text.find('-');
    parts.push_back(text.substr(0, dash));
    if (dash == std::string_view::npos)
      break;
    text.remove_prefix(dash + 1);
  }
  // The authority, then at most 15 sub-authorities.
  if (parts.empty() || parts.size() > 16)
    return {};
  const auto authority = parseUnsigned(parts[0]);
  if (!authority || *authority > 0xFFFFFFFFFFFFULL)
    return {};
  std::vector<std::uint32_t> subs;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].starts_with("0x") || parts[i].starts_with("0X"))
      return {};
    const auto sub = parseUnsigned(parts[i]);
    if (!sub || *sub > 0xFFFFFFFFULL)
      return {};
    subs.push_back(static_cast<std::uint32_t>(*sub));
  }
  return makeSid(*authority, subs);
}

std::vector<std::byte> bytesFromHex(std::string_view text) {
  text = trimSpace(text);
  if (text.size() % 2 != 0)
    return {};
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::vector<std::byte> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0)
      return {};
    out.push_back(static_cast<std::byte>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::uint64_t> parseEvtxUnsigned(std::string_view text) {
  return parseUnsigned(text);
}

std::string_view trimEvtxSpace(std::string_view text) {
  return trimSpace(text);
}

std::optional<std::uint64_t> parseEvtxUnsigned(std::u16string_view text) {
  return parseUnsignedOf(text);
}

std::u16string_view trimEvtxSpace(std::u16string_view text) {
  return trimSpaceOf(text);
}

void mapEvtxSystemNumbers(const EvtxSystemNumbers& p, const EvtxEventValues& header,
                          EventLogRecordFields& f) {
  // Event identifier and its qualifiers, as the classic API joins them.
  const std::optional<std::uint64_t> id = p.eventId;
  const std::optional<std::uint64_t> qualifiers = p.qualifiers;
  if (id) {
    f.eventId = qualifiers
                    ? static_cast<std::uint32_t>(((*qualifiers & 0xFFFF) << 16) | (*id & 0xFFFF))
                    : static_cast<std::uint32_t>(*id);
  }

  f.eventType =
      evtxEventType(static_cast<std::uint8_t>(p.level.value_or(0) & 0xFF), p.keywords.value_or(0));
  f.eventCategory = static_cast<std::uint16_t>(p.task.value_or(0) & 0xFFFF);

  // Times: generated is the creation time, written the record's written time.
  const std::optional<std::uint32_t> written =
      header.writtenTime ? std::optional(fileTimeToUnixSeconds(*header.writtenTime)) : std::nullopt;
  f.timeGenerated = p.timeCreated.value_or(written.value_or(0));
  f.timeWritten = written.value_or(f.timeGenerated);
}

}  // namespace tallyvane::platform
