#pragma once
// The values of an event's binary XML (substitution values and value texts):
// their types, where their bytes lie in the chunk, and their text as the
// event's XML rendering would give it. Texts stay UTF-16, as the file holds
// them and the EVENTLOGRECORD serves them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tallyvane::platform::evtx {

enum ValueType : std::uint8_t {
  kNull = 0x00,
  kString = 0x01,
  kAnsiString = 0x02,
  kInt8 = 0x03,
  kUInt8 = 0x04,
  kInt16 = 0x05,
  kUInt16 = 0x06,
  kInt32 = 0x07,
  kUInt32 = 0x08,
  kInt64 = 0x09,
  kUInt64 = 0x0A,
  kReal32 = 0x0B,
  kReal64 = 0x0C,
  kBool = 0x0D,
  kBinaryValue = 0x0E,
  kGuid = 0x0F,
  kSizeT = 0x10,
  kFileTime = 0x11,
  kSystemTimeValue = 0x12,
  kSid = 0x13,
  kHexInt32 = 0x14,
  kHexInt64 = 0x15,
  kBinXml = 0x21,
  kArrayFlag = 0x80,
};

// A value in the chunk: its type and where its bytes lie.
struct Value {
  std::uint8_t type = kNull;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// The text the record is made of stays UTF-16, as the .evtx file holds it and
// the EVENTLOGRECORD serves it.
using Text = std::u16string;

// The text as ASCII in `out`; false when it holds anything else, which no
// number, time or hexadecimal text the record needs does.
inline bool narrowAscii(std::u16string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80)
      return false;
    out[i] = static_cast<char>(text[i]);
  }
  return true;
}

// UTF-16LE bytes up to the first NUL; unpaired surrogates become U+FFFD (an
// odd last byte is dropped).
void appendUnits(Text& out, std::span<const std::byte> bytes);

// One value (not an array, nor a string) as ASCII text.
void formatScalar(std::string& out, std::uint8_t type, std::span<const std::byte> b);

// One value (not an array) as text; `scratch` is room for the ASCII form of
// values that are no strings.
void appendScalar(Text& out, std::uint8_t type, std::span<const std::byte> b, std::string& scratch);

// The size of one element of an array of `type` (0: its elements end with a NUL).
inline std::size_t elementSize(std::uint8_t type) {
  switch (type) {
    case kInt8:
    case kUInt8:
      return 1;
    case kInt16:
    case kUInt16:
      return 2;
    case kInt32:
    case kUInt32:
    case kReal32:
    case kBool:
    case kHexInt32:
      return 4;
    case kInt64:
    case kUInt64:
    case kReal64:
    case kFileTime:
    case kHexInt64:
      return 8;
    case kGuid:
    case kSystemTimeValue:
      return 16;
    default:
      return 0;
  }
}

// Calls `each` with the bytes of every element of an array value.
template <typename Each>
void forEachElement(std::uint8_t type, std::span<const std::byte> b, Each each) {
  const std::uint8_t base = type & static_cast<std::uint8_t>(~kArrayFlag);
  const std::size_t size = elementSize(base);
  if (size != 0) {
    for (std::size_t at = 0; at + size <= b.size(); at += size)
      each(b.subspan(at, size));
    return;
  }
  const std::size_t unit = base == kString ? 2 : 1;
  std::size_t start = 0;
  for (std::size_t at = 0; at + unit <= b.size(); at += unit) {
    bool nul = true;
    for (std::size_t k = 0; k < unit; ++k)
      nul = nul && b[at + k] == std::byte{0};
    if (nul) {
      each(b.subspan(start, at - start));
      start = at + unit;
    }
  }
  if (start + unit <= b.size())
    each(b.subspan(start, b.size() - start - (b.size() - start) % unit));
}

// Values whose text is a number that reads back as the value itself (or as
// nothing), so that a number can be taken from the value without its text.
inline bool directNumberType(std::uint8_t type) {
  switch (type) {
    case kInt8:
    case kUInt8:
    case kInt16:
    case kUInt16:
    case kInt32:
    case kUInt32:
    case kInt64:
    case kUInt64:
    case kHexInt32:
    case kHexInt64:
    case kSizeT:
      return true;
    default:
      return false;
  }
}

}  // namespace tallyvane::platform::evtx
