#include "formats/evtx/BinXmlValues.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ByteReader.h"
#include "base/Calendar.h"

namespace tallyvane::platform::evtx {

namespace {

// How many units from the start of `p` (of `units`) are neither NUL nor part
// of a surrogate pair: those are taken as they are.
std::size_t plainUnits(const unsigned char* p, std::size_t units) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; i + 8 <= units; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    const __m128i stop =
        _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(_mm_and_si128(v, high), surrogate));
    if (const int mask = _mm_movemask_epi8(stop); mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < units; ++i) {
    const unsigned u = p[2 * i] | (p[2 * i + 1] << 8);
    if (u == 0 || (u & 0xF800) == 0xD800)
      break;
  }
  return i;
}

void appendAscii(Text& out, std::string_view ascii) {
  const std::size_t at = out.size();
  out.resize(at + ascii.size());
  for (std::size_t i = 0; i < ascii.size(); ++i)
    out[at + i] = static_cast<unsigned char>(ascii[i]);
}

template <typename T>
void appendNumber(std::string& out, T value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec == std::errc())
    out.append(buffer, end);
}

void appendHex(std::string& out, std::uint64_t value, int digits, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[16];
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = set[value & 0xF];
    value >>= 4;
  }
  out.append(buffer, static_cast<std::size_t>(digits));
}

void appendPadded(std::string& out, std::uint64_t value, int digits) {
  char buffer[24];
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buffer, static_cast<std::size_t>(digits));
}

// "2017-03-23T05:03:27.110359000Z": the time with nanosecond digits.
void appendTime(std::string& out, std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                unsigned s, std::uint64_t nanoseconds) {
  appendPadded(out, static_cast<std::uint64_t>(std::max<std::int64_t>(y, 0)), 4);
  out += '-';
  appendPadded(out, mo, 2);
  out += '-';
  appendPadded(out, d, 2);
  out += 'T';
  appendPadded(out, h, 2);
  out += ':';
  appendPadded(out, mi, 2);
  out += ':';
  appendPadded(out, s, 2);
  out += '.';
  appendPadded(out, nanoseconds, 9);
  out += 'Z';
}

void appendFileTime(std::string& out, std::uint64_t ft) {
  const std::uint64_t seconds = ft / 10000000;
  const auto days = static_cast<std::int64_t>(seconds / 86400) - 134774;  // 1601 to 1970
  const std::uint64_t inDay = seconds % 86400;
  const CivilDate date = civilFromDays(days);
  appendTime(out, date.year, date.month, date.day, static_cast<unsigned>(inDay / 3600),
             static_cast<unsigned>(inDay / 60 % 60), static_cast<unsigned>(inDay % 60),
             (ft % 10000000) * 100);
}

void appendSid(std::string& out, std::span<const std::byte> b) {
  const ByteReader r(b);
  const auto revision = r.u8(0);
  const auto count = r.u8(1);
  if (!revision || !count || !r.has(8, std::uint64_t{*count} * 4))
    return;
  std::uint64_t authority = 0;
  for (int i = 2; i < 8; ++i)
    authority = (authority << 8) | *r.u8(static_cast<std::uint64_t>(i));
  out += "S-";
  appendNumber(out, static_cast<unsigned>(*revision));
  out += '-';
  if (authority >> 32) {
    out += "0x";
    appendHex(out, authority, 12, true);
  } else {
    appendNumber(out, authority);
  }
  for (unsigned i = 0; i < *count; ++i) {
    out += '-';
    appendNumber(out, *r.u32(8 + 4 * std::uint64_t{i}));
  }
}

}  // namespace

void appendUnits(Text& out, std::span<const std::byte> bytes) {
  const std::size_t units = bytes.size() / 2;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  while (i < units) {
    const std::size_t plain = plainUnits(p + 2 * i, units - i);
    if (plain > 0) {
      const std::size_t at = out.size();
      out.resize(at + plain);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + at, p + 2 * i, 2 * plain);
      } else {
        for (std::size_t k = 0; k < plain; ++k)
          out[at + k] = static_cast<char16_t>(p[2 * (i + k)] | (p[2 * (i + k) + 1] << 8));
      }
      i += plain;
    }
    if (i == units)
      break;
    const auto u = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    if (u == 0)
      break;
    ++i;
    if (u <= 0xDBFF && i < units) {
      const auto lo = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        out += u;
        out += lo;
        ++i;
        continue;
      }
    }
    out += char16_t{0xFFFD};
  }
}

void formatScalar(std::string& out, std::uint8_t type, std::span<const std::byte> b) {
  const ByteReader r(b);
  switch (type) {
    case kInt8:
      if (auto v = r.u8(0))
        appendNumber(out, static_cast<int>(static_cast<std::int8_t>(*v)));
      return;
    case kUInt8:
      if (auto v = r.u8(0))
        appendNumber(out, static_cast<unsigned>(*v));
      return;
    case kInt16:
      if (auto v = r.u16(0))
        appendNumber(out, static_cast<int>(static_cast<std::int16_t>(*v)));
      return;
    case kUInt16:
      if (auto v = r.u16(0))
        appendNumber(out, static_cast<unsigned>(*v));
      return;
    case kInt32:
      if (auto v = r.u32(0))
        appendNumber(out, static_cast<std::int32_t>(*v));
      return;
    case kUInt32:
      if (auto v = r.u32(0))
        appendNumber(out, *v);
      return;
    case kInt64:
      if (auto v = r.u64(0))
        appendNumber(out, static_cast<std::int64_t>(*v));
      return;
    case kUInt64:
      if (auto v = r.u64(0))
        appendNumber(out, *v);
      return;
    case kReal32:
      if (auto v = r.u32(0)) {
        float f = 0;
        std::memcpy(&f, &*v, sizeof f);
        char buffer[48];
        const int n = std::snprintf(buffer, sizeof buffer, "%.8e", static_cast<double>(f));
        out.append(buffer, static_cast<std::size_t>(std::max(n, 0)));
      }
      return;
    case kReal64:
      if (auto v = r.u64(0)) {
        double f = 0;
        std::memcpy(&f, &*v, sizeof f);
        char buffer[48];
        const int n = std::snprintf(buffer, sizeof buffer, "%.16e", f);
        out.append(buffer, static_cast<std::size_t>(std::max(n, 0)));
      }
      return;
    case kBool:
      if (auto v = r.u32(0))
        out += *v != 0 ? "true" : "false";
      return;
    case kBinaryValue:
      for (std::byte c : b)
        appendHex(out, std::to_integer<unsigned>(c), 2, true);
      return;
    case kGuid:
      if (b.size() >= 16) {
        out += '{';
        appendHex(out, *r.u32(0), 8, true);
        out += '-';
        appendHex(out, *r.u16(4), 4, true);
        out += '-';
        appendHex(out, *r.u16(6), 4, true);
        out += '-';
        for (std::uint64_t i = 8; i < 16; ++i) {
          if (i == 10)
            out += '-';
          appendHex(out, *r.u8(i), 2, true);
        }
        out += '}';
      }
      return;
    case kSizeT:
      if (b.size() >= 8)
        appendNumber(out, *r.u64(0));
      else if (b.size() >= 4)
        appendNumber(out, *r.u32(0));
      return;
    case kHexInt32:
    case kHexInt64:
      if (b.size() >= 8) {
        out += "0x";
        appendHex(out, *r.u64(0), 16, false);
      } else if (b.size() >= 4) {
        out += "0x";
        appendHex(out, *r.u32(0), 8, false);
      }
      return;
    case kFileTime:
      if (auto v = r.u64(0))
        appendFileTime(out, *v);
      return;
    case kSystemTimeValue:
      if (b.size() >= 16) {
        appendTime(out, *r.u16(0), *r.u16(2), *r.u16(6), *r.u16(8), *r.u16(10), *r.u16(12), 0);
        out.resize(out.size() - 10);  // milliseconds, not nanoseconds
        appendPadded(out, *r.u16(14), 3);
        out += 'Z';
      }
      return;
    case kSid:
      appendSid(out, b);
      return;
    default:
      return;  // handles, nested XML: no text
  }
}

void appendScalar(Text& out, std::uint8_t type, std::span<const std::byte> b,
                  std::string& scratch) {
  if (type == kString) {
    appendUnits(out, b);
  } else if (type == kAnsiString) {
    for (std::byte c : b) {
      if (c == std::byte{0})
        break;
      out += static_cast<char16_t>(std::to_integer<unsigned char>(c));  // Latin-1
    }
  } else {
    scratch.clear();
    formatScalar(scratch, type, b);
    appendAscii(out, scratch);
  }
}

}  // namespace tallyvane::platform::evtx
