// What the walk of an event's binary XML keeps for its record: the role each
// element has (the first <System>, <EventData>, <UserData> and their
// children), the attributes the record needs, and the texts and numbers of
// both, with single values kept as they are where their text would only be
// parsed back.
#include "formats/evtx/BinXmlWalker.h"

#include <utility>

#include "base/Unicode.h"

namespace tallyvane::platform::evtx {

// What parseEvtxUnsigned gives for the text of `v` (a directNumberType), read
// from its bytes: negative numbers have no unsigned reading.
std::optional<std::uint64_t> EventWalker::directNumber(const Value& v) const {
  const auto bytes = chunk_.slice(v.offset, v.size);
  if (!bytes)
    return std::nullopt;
  const ByteReader r(*bytes);
  auto nonNegative = [](auto value) -> std::optional<std::uint64_t> {
    if (value < 0)
      return std::nullopt;
    return static_cast<std::uint64_t>(value);
  };
  switch (v.type) {
    case kUInt8:
      return r.u8(0);
    case kUInt16:
      return r.u16(0);
    case kUInt32:
      return r.u32(0);
    case kUInt64:
      return r.u64(0);
    case kInt8:
      if (const auto x = r.u8(0))
        return nonNegative(static_cast<std::int8_t>(*x));
      return std::nullopt;
    case kInt16:
      if (const auto x = r.u16(0))
        return nonNegative(static_cast<std::int16_t>(*x));
      return std::nullopt;
    case kInt32:
      if (const auto x = r.u32(0))
        return nonNegative(static_cast<std::int32_t>(*x));
      return std::nullopt;
    case kInt64:
      if (const auto x = r.u64(0))
        return nonNegative(static_cast<std::int64_t>(*x));
      return std::nullopt;
    default:  // the hexadecimal types and sizes: 64 bits where there are 8 bytes
      if (bytes->size() >= 8)
        return r.u64(0);
      if (bytes->size() >= 4)
        return r.u32(0);
      return std::nullopt;
  }
}

// The element's number: from its one value, or from its text.
std::optional<std::uint64_t> EventWalker::elementNumber(const Level& level, const Text& text) {
  return level.deferred ? directNumber(level.first) : number(text);
}

bool EventWalker::startElement(Name name) {
  finishAttribute();
  if (depth_ >= kMaxDepth)
    return false;
  if (rootDone_) {
    failed_ = true;  // a second root: the record ends here
    return false;
  }
  Role role = kIgnored;
  if (depth_ == 0) {
    role = kRoot;
    parts_->hasRoot = true;
  } else {
    role = roleBelow(levels_[depth_ - 1].role, name);
  }
  attributesSeen_ = 0;
  Level& level = levels_[depth_];
  level = Level{};
  level.role = role;
  level.capture = role >= kUserInner && role != kProviderRole && role != kTimeCreatedRole &&
                  role != kSecurityRole;
  level.numeric = role == kEventIdRole || role == kLevelRole || role == kTaskRole ||
                  role == kKeywordsRole || role == kRecordIdRole;
  if (level.capture)
    texts_[depth_].clear();
  ++depth_;
  return true;
}

Role EventWalker::roleBelow(Role parent, Name name) {
  switch (parent) {
    case kRoot:
      if (name == kSystem && !seenSystem_) {
        seenSystem_ = true;
        parts_->hasSystem = true;
        return kSystemRole;
      }
      if (name == kEventData && !seenEventData_) {
        seenEventData_ = true;
        parts_->hasBody = true;
        return kEventDataRole;
      }
      if (name == kUserData && !seenUserData_) {
        seenUserData_ = true;
        return kUserDataRole;
      }
      return kIgnored;
    case kSystemRole: {
      Role role = kIgnored;
      switch (name) {
        case kProvider:
          role = kProviderRole;
          break;
        case kEventID:
          role = kEventIdRole;
          break;
        case kLevel:
          role = kLevelRole;
          break;
        case kTask:
          role = kTaskRole;
          break;
        case kKeywords:
          role = kKeywordsRole;
          break;
        case kTimeCreated:
          role = kTimeCreatedRole;
          break;
        case kEventRecordID:
          role = kRecordIdRole;
          break;
        case kChannel:
          role = kChannelRole;
          break;
        case kComputer:
          role = kComputerRole;
          break;
        case kSecurity:
          role = kSecurityRole;
          break;
        default:
          return kIgnored;
      }
      const std::uint32_t bit = 1u << role;
      if (seenSystemChildren_ & bit)
        return kIgnored;
      seenSystemChildren_ |= bit;
      if (role == kProviderRole)
        parts_->hasProvider = true;
      return role;
    }
    case kEventDataRole:
      if (name == kData || name == kComplexData)
        return kDataItem;
      if (name == kBinary)
        return kBinaryItem;
      return kIgnored;
    case kUserDataRole:
      return kUserBody;
    case kUserBody:
    case kUserInner:
      return kUserInner;
    default:
      return kIgnored;
  }
}

// The text as UTF-8, in scratch_ (ASCII, the usual case, needs no conversion).
std::string_view EventWalker::utf8Of(std::u16string_view text) {
  if (!narrowAscii(text, scratch_))
    scratch_ = utf16ToUtf8(text);
  return scratch_;
}

std::optional<std::uint64_t> EventWalker::number(std::u16string_view text) {
  return parseEvtxUnsigned(text);
}

// `text` is the element's, and may be taken.
void EventWalker::finishElement(const Level& level, Text& text) {
  RawParts& p = *parts_;
  switch (level.role) {
    case kEventIdRole:
      p.eventId = elementNumber(level, text);
      break;
    case kLevelRole:
      p.level = elementNumber(level, text);
      break;
    case kTaskRole:
      p.task = elementNumber(level, text);
      break;
    case kKeywordsRole:
      p.keywords = elementNumber(level, text);
      break;
    case kRecordIdRole:
      p.eventRecordId = elementNumber(level, text);
      break;
    case kChannelRole:
      p.channel = trimEvtxSpace(text);
      p.hasChannel = true;
      break;
    case kComputerRole:
      p.computer = trimEvtxSpace(text);
      p.hasComputer = true;
      break;
    case kDataItem:
      // An array value stands for one item per element.
      if (level.pieces == 1 && (level.first.type & kArrayFlag)) {
        const auto bytes = chunk_.slice(level.first.offset, level.first.size);
        if (bytes) {
          forEachElement(level.first.type, *bytes, [&](std::span<const std::byte> b) {
            appendScalar(p.strings.add(), level.first.type & static_cast<std::uint8_t>(~kArrayFlag),
                         b, scratch_);
          });
        }
      } else {
        std::swap(p.strings.add(), text);
      }
      break;
    case kBinaryItem:
      if (narrowAscii(text, scratch_)) {
        const auto bytes = bytesFromHex(scratch_);
        p.data.insert(p.data.end(), bytes.begin(), bytes.end());
      }
      break;
    case kUserInner:
      if (!level.hadChild)
        std::swap(userStrings_.add(), text);
      break;
    default:
      break;
  }
}

void EventWalker::finishAttribute() {
  if (attribute_ == kNoAttribute || attribute_ == kOtherAttribute) {
    attribute_ = kNoAttribute;
    return;
  }
  RawParts& p = *parts_;
  switch (attribute_) {
    case kQualifiersAttribute:
      p.qualifiers = number(attributeText_);
      break;
    case kProviderNameAttribute:
      p.providerName = attributeText_;
      p.hasProviderName = true;
      break;
    case kEventSourceNameAttribute:
      p.eventSourceName = attributeText_;
      p.hasEventSourceName = true;
      break;
    case kSystemTimeAttribute:
      if (attributeValueKept_)
        p.timeCreated = fileTimeToUnixSeconds(*chunk_.u64(attributeValue_.offset));
      else
        p.timeCreated = evtxXmlTimeToUnix(utf8Of(attributeText_));
      break;
    case kUserIdAttribute:
      if (attributeValueKept_) {
        const auto bytes = *chunk_.slice(attributeValue_.offset, attributeValue_.size);
        p.userSid.assign(bytes.begin(), bytes.end());
      } else {
        p.userSid = sidFromText(utf8Of(attributeText_));
      }
      break;
    default:
      break;
  }
  attribute_ = kNoAttribute;
  attributeValueKept_ = false;
}

// The time and the SID attributes are mostly one value each, whose text
// would only be parsed back: such a value is kept as it is, and turned into
// text only when more text follows it. Kept are the values whose text reads
// back to the same result: a FILETIME of the years 1601 to 9999, and a SID
// of revision 1 with a 32-bit authority and nothing after its sub-authorities.
bool EventWalker::keepAttributeValue(const Value& v) {
  if (attributeValueKept_ || !attributeText_.empty())
    return false;
  bool keep = false;
  if (attribute_ == kSystemTimeAttribute && v.type == kFileTime) {
    constexpr std::uint64_t kYear10000 = 2650467744000000000ULL;
    const auto ft = chunk_.u64(v.offset);
    keep = v.size >= 8 && ft && *ft < kYear10000 && chunk_.slice(v.offset, v.size).has_value();
  } else if (attribute_ == kUserIdAttribute && v.type == kSid) {
    const auto revision = chunk_.u8(v.offset);
    const auto count = chunk_.u8(std::uint64_t{v.offset} + 1);
    const auto authorityHigh = chunk_.u16(std::uint64_t{v.offset} + 2);
    keep = revision == 1 && count && *count >= 1 && *count <= 15 &&
           v.size == 8 + 4 * std::uint32_t{*count} && authorityHigh == 0 &&
           chunk_.slice(v.offset, v.size).has_value();
  }
  if (keep) {
    attributeValue_ = v;
    attributeValueKept_ = true;
  }
  return keep;
}

void EventWalker::text(const Value& v) {
  if ((attribute_ == kSystemTimeAttribute || attribute_ == kUserIdAttribute) &&
      keepAttributeValue(v))
    return;
  Text* out = textTarget();
  if (out == nullptr)
    return;
  if (attribute_ == kNoAttribute) {
    Level& level = levels_[depth_ - 1];
    if (level.pieces == 0) {
      level.first = v;
      level.pieces = 1;
      if (level.numeric && directNumberType(v.type)) {
        level.deferred = true;
        return;
      }
    } else {
      undefer(level, *out);
      level.pieces = 2;
    }
  }
  appendValueText(*out, v);
}

void EventWalker::appendValueText(Text& out, const Value& v) {
  const auto bytes = chunk_.slice(v.offset, v.size);
  if (!bytes)
    return;
  if (v.type & kArrayFlag) {
    forEachElement(v.type, *bytes, [&](std::span<const std::byte> b) {
      appendScalar(out, v.type & static_cast<std::uint8_t>(~kArrayFlag), b, scratch_);
    });
  } else {
    appendScalar(out, v.type, *bytes, scratch_);
  }
}

void EventWalker::entity(std::uint32_t nameOffset) {
  Text* out = textTarget();
  if (out == nullptr)
    return;
  if (attribute_ == kNoAttribute) {
    undefer(levels_[depth_ - 1], *out);
    levels_[depth_ - 1].pieces = 2;
  }
  Text name;
  const auto count = chunk_.u16(std::uint64_t{nameOffset} + 6);
  if (const auto chars = chunk_.slice(std::uint64_t{nameOffset} + kNameHeaderSize,
                                      std::uint64_t{count.value_or(0)} * 2))
    appendUnits(name, *chars);
  if (name == u"lt")
    *out += u'<';
  else if (name == u"gt")
    *out += u'>';
  else if (name == u"amp")
    *out += u'&';
  else if (name == u"quot")
    *out += u'"';
  else if (name == u"apos")
    *out += u'\'';
  else
    *out += u"&" + name + u";";
}

}  // namespace tallyvane::platform::evtx
