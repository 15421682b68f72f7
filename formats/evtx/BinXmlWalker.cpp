// The walk itself: the tokens of an event's binary XML, the chunk's names,
// template instances and their values, and the templates' steps recorded once
// per chunk and replayed. What each token does to the record is in
// BinXmlEventParts.cpp.
#include "formats/evtx/BinXmlWalker.h"

#include <utility>

namespace tallyvane::platform::evtx {

namespace {

struct KnownName {
  std::string_view text;
  Name name;
};

constexpr KnownName kKnownNames[] = {
    {"System", kSystem},
    {"EventData", kEventData},
    {"UserData", kUserData},
    {"Provider", kProvider},
    {"EventID", kEventID},
    {"Level", kLevel},
    {"Task", kTask},
    {"Keywords", kKeywords},
    {"TimeCreated", kTimeCreated},
    {"EventRecordID", kEventRecordID},
    {"Channel", kChannel},
    {"Computer", kComputer},
    {"Security", kSecurity},
    {"Data", kData},
    {"ComplexData", kComplexData},
    {"Binary", kBinary},
    {"Qualifiers", kQualifiers},
    {"Name", kNameAttribute},
    {"EventSourceName", kEventSourceName},
    {"SystemTime", kSystemTime},
    {"UserID", kUserID},
};

// The tokens of binary XML. kHasMoreFlag on an element's start says an
// attribute list follows its name; on the other tokens it is masked off.
enum Token : std::uint8_t {
  kEndOfStream = 0x00,
  kOpenStartElement = 0x01,
  kCloseStartElement = 0x02,
  kCloseEmptyElement = 0x03,
  kEndElement = 0x04,
  kValueText = 0x05,
  kAttribute = 0x06,
  kCDataSection = 0x07,
  kCharRef = 0x08,
  kEntityRef = 0x09,
  kPITarget = 0x0A,
  kPIData = 0x0B,
  kTemplateInstance = 0x0C,
  kNormalSubstitution = 0x0D,
  kOptionalSubstitution = 0x0E,
  kFragmentHeader = 0x0F,
  kHasMoreFlag = 0x40,
};

}  // namespace

void EventWalker::setChunk(const ByteReader& chunk) {
  chunk_ = chunk;
  for (const std::uint32_t offset : touchedNames_)
    names_[offset] = kUnresolved;
  touchedNames_.clear();
  for (const std::uint32_t offset : touchedTemplates_)
    templateSlots_[offset] = 0;
  touchedTemplates_.clear();
  recorded_.clear();
  steps_.clear();
  if (names_.size() < chunk.size()) {
    names_.resize(chunk.size(), kUnresolved);
    templateSlots_.resize(chunk.size(), 0);
  }
}

bool EventWalker::read(std::uint32_t begin, std::uint32_t end, RawParts& parts) {
  parts.reset();
  parts_ = &parts;
  depth_ = 0;
  rootDone_ = false;
  failed_ = false;
  attribute_ = kNoAttribute;
  attributeValueKept_ = false;
  seenSystem_ = seenEventData_ = seenUserData_ = false;
  seenSystemChildren_ = 0;
  userStrings_.count = 0;
  std::uint32_t pos = begin;
  const bool ok = walk(pos, end, {}, 0) && !failed_;
  if (!parts.hasRoot)
    return false;
  if (!parts.hasBody && seenUserData_) {
    parts.hasBody = true;
    std::swap(parts.strings, userStrings_);
  }
  return ok || rootDone_;
}

Name EventWalker::nameAt(std::uint32_t offset) {
  if (offset < names_.size() && names_[offset] != kUnresolved)
    return static_cast<Name>(names_[offset]);
  const Name name = resolveName(offset);
  if (offset < names_.size()) {
    names_[offset] = name;
    touchedNames_.push_back(offset);
  }
  return name;
}

Name EventWalker::resolveName(std::uint32_t offset) const {
  const auto count = chunk_.u16(std::uint64_t{offset} + 6);
  if (!count || !chunk_.has(std::uint64_t{offset} + kNameHeaderSize, std::uint64_t{*count} * 2))
    return kBroken;
  const auto chars =
      *chunk_.slice(std::uint64_t{offset} + kNameHeaderSize, std::uint64_t{*count} * 2);
  // The local name: after a namespace prefix, if any.
  std::size_t start = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    if (chars[2 * i] == std::byte{':'} && chars[2 * i + 1] == std::byte{0}) {
      start = i + 1;
      break;
    }
  }
  const std::size_t length = *count - start;
  for (const auto& known : kKnownNames) {
    if (known.text.size() != length)
      continue;
    bool same = true;
    for (std::size_t i = 0; i < length && same; ++i)
      same = chars[2 * (start + i)] == static_cast<std::byte>(known.text[i]) &&
             chars[2 * (start + i) + 1] == std::byte{0};
    if (same)
      return known.name;
  }
  return kOther;
}

// Reads a name reference at pos (a chunk offset) and steps over the name
// when it is stored right there.
bool EventWalker::nameRef(std::uint32_t& pos, std::uint32_t end, Name& name) {
  const auto offset = chunk_.u32(pos);
  if (!offset || std::uint64_t{pos} + 4 > end)
    return false;
  pos += 4;
  name = nameAt(*offset);
  if (name == kBroken)
    return false;
  if (*offset == pos) {
    const std::uint64_t size = kNameHeaderSize + std::uint64_t{*chunk_.u16(pos + 6)} * 2 + 2;
    if (pos + size > end)
      return false;
    pos += static_cast<std::uint32_t>(size);
  }
  return true;
}

// Reads the tokens from pos to the end of the stream (or `end`) and hands
// each to `visit`; a step of `visit` that returns false ends the read with
// false. The stream's end and a token that does not fit give what
// visit.end and visit.broken return.
template <typename Visit>
bool EventWalker::scan(std::uint32_t& pos, std::uint32_t end, Visit& visit) {
  while (pos < end && !visit.stopped()) {
    const std::uint8_t token = *chunk_.u8(pos);
    switch (token & ~kHasMoreFlag) {
      case kEndOfStream:
        ++pos;
        return visit.endOfStream();
      case kOpenStartElement: {
        if (std::uint64_t{pos} + 11 > end)
          return visit.broken();
        pos += 7;  // token, dependency identifier, data size
        Name name = kOther;
        if (!nameRef(pos, end, name))
          return visit.broken();
        if (token & kHasMoreFlag) {
          if (std::uint64_t{pos} + 4 > end)
            return visit.broken();
          pos += 4;  // size of the attribute list
        }
        if (!visit.open(name))
          return false;
        break;
      }
      case kCloseStartElement:
        ++pos;
        visit.closeStart();
        break;
      case kCloseEmptyElement:
        ++pos;
        visit.closeEmpty();
        break;
      case kEndElement:
        ++pos;
        visit.close();
        break;
      case kValueText: {
        const auto type = chunk_.u8(std::uint64_t{pos} + 1);
        const auto count = chunk_.u16(std::uint64_t{pos} + 2);
        if (!type || !count)
          return visit.broken();
        const std::uint64_t size = std::uint64_t{*count} * 2;
        if (pos + 4 + size > end)
          return visit.broken();
        visit.text(Value{kString, pos + 4, static_cast<std::uint32_t>(size)});
        pos += 4 + static_cast<std::uint32_t>(size);
        break;
      }
      case kAttribute: {
        ++pos;
        Name name = kOther;
        if (!nameRef(pos, end, name))
          return visit.broken();
        visit.attribute(name);
        break;
      }
      case kCDataSection: {
        const auto count = chunk_.u16(std::uint64_t{pos} + 1);
        if (!count || pos + 3 + std::uint64_t{*count} * 2 > end)
          return visit.broken();
        visit.text(Value{kString, pos + 3, static_cast<std::uint32_t>(*count) * 2});
        pos += 3 + static_cast<std::uint32_t>(*count) * 2;
        break;
      }
      case kCharRef: {
        const auto code = chunk_.u16(std::uint64_t{pos} + 1);
        if (!code || pos + 3 > end)
          return visit.broken();
        visit.character(*code);
        pos += 3;
        break;
      }
      case kEntityRef: {
        ++pos;
        const auto offset = chunk_.u32(pos);
        Name ignored = kOther;
        if (!offset || !nameRef(pos, end, ignored))
          return visit.broken();
        visit.entity(*offset);
        break;
      }
      case kPITarget: {
        ++pos;
        Name ignored = kOther;
        if (!nameRef(pos, end, ignored))
          return visit.broken();
        break;
      }
      case kPIData: {
        const auto count = chunk_.u16(std::uint64_t{pos} + 1);
        if (!count || pos + 3 + std::uint64_t{*count} * 2 > end)
          return visit.broken();
        pos += 3 + static_cast<std::uint32_t>(*count) * 2;
        break;
      }
      case kTemplateInstance:
        if (!visit.templateInstance(pos, end))
          return false;
        break;
      case kNormalSubstitution:
      case kOptionalSubstitution: {
        const auto id = chunk_.u16(std::uint64_t{pos} + 1);
        if (!id || std::uint64_t{pos} + 4 > end)
          return visit.broken();
        pos += 4;
        if (!visit.substitution(*id, (token & ~kHasMoreFlag) == kOptionalSubstitution))
          return false;
        break;
      }
      case kFragmentHeader:
        pos += 4;
        break;
      default:
        return visit.broken();
    }
  }
  return visit.end(pos <= end);
}

// What the tokens do to the record, as they are met.
struct EventWalker::Live {
  EventWalker& w;
  std::span<const Value> subs;
  int nesting;

  bool stopped() const { return w.failed_; }
  bool endOfStream() { return true; }
  bool broken() { return false; }
  bool end(bool inside) { return !w.failed_ && inside; }
  bool open(Name name) { return w.startElement(name); }
  void closeStart() { w.finishAttribute(); }
  void closeEmpty() {
    w.finishAttribute();
    w.endElement();
  }
  void close() { w.endElement(); }
  void attribute(Name name) { w.startAttribute(name); }
  void text(const Value& v) {
    w.markContent();
    w.text(v);
  }
  void character(std::uint16_t code) {
    w.markContent();
    w.character(code);
  }
  void entity(std::uint32_t offset) {
    w.markContent();
    w.entity(offset);
  }
  bool templateInstance(std::uint32_t& pos, std::uint32_t end) {
    return w.templateInstance(pos, end, nesting);
  }
  bool substitution(std::uint16_t id, bool optional) {
    return w.substitute(subs, id, optional, nesting);
  }
};

// Walks tokens from pos to the end of the stream (or `end`). `subs` are the
// values of the template being instantiated.
bool EventWalker::walk(std::uint32_t& pos, std::uint32_t end, std::span<const Value> subs,
                       int nesting) {
  if (nesting > kMaxNesting)
    return false;
  Live live{*this, subs, nesting};
  return scan(pos, end, live);
}

bool EventWalker::substitute(std::span<const Value> subs, std::uint16_t id, bool optional,
                             int nesting) {
  if (id >= subs.size())
    return true;  // a value the instance does not give: nothing
  const Value& v = subs[id];
  if (v.type == kNull) {
    if (optional && attribute_ == kNoAttribute && depth_ > 0)
      levels_[depth_ - 1].absentOptional = true;
    return true;
  }
  markContent();
  if (v.size == 0)
    return true;
  if (v.type == kBinXml) {
    std::uint32_t inner = v.offset;
    return walk(inner, v.offset + v.size, {}, nesting + 1);
  }
  text(v);
  return true;
}

// Records a template's steps; a template that instantiates another in its
// own tokens is not recorded and always walked.
struct EventWalker::Recorder {
  std::vector<Step>& steps;
  bool usable = true;

  void add(Step::Kind kind, Name name = kOther, std::uint16_t number = 0, Value value = {}) {
    steps.push_back(Step{kind, name, number, value});
  }
  bool stopped() const { return false; }
  bool endOfStream() {
    add(Step::Kind::kEndOfStream);
    return true;
  }
  bool broken() {
    add(Step::Kind::kBroken);
    return false;
  }
  bool end(bool inside) {
    add(Step::Kind::kEnd, kOther, inside ? 1 : 0);
    return true;
  }
  bool open(Name name) {
    add(Step::Kind::kOpen, name);
    return true;
  }
  void closeStart() { add(Step::Kind::kCloseStart); }
  void closeEmpty() { add(Step::Kind::kCloseEmpty); }
  void close() { add(Step::Kind::kClose); }
  void attribute(Name name) { add(Step::Kind::kAttribute, name); }
  void text(const Value& v) { add(Step::Kind::kText, kOther, 0, v); }
  void character(std::uint16_t code) { add(Step::Kind::kCharacter, kOther, code); }
  void entity(std::uint32_t offset) {
    add(Step::Kind::kEntity, kOther, 0, Value{kNull, offset, 0});
  }
  bool templateInstance(std::uint32_t&, std::uint32_t) {
    usable = false;
    return false;
  }
  bool substitution(std::uint16_t id, bool optional) {
    add(optional ? Step::Kind::kOptionalSubstitution : Step::Kind::kSubstitution, kOther, id);
    return true;
  }
};

// The recorded steps of the template defined at `definition`, whose tokens
// run from `begin` to `end`; nothing when it is to be walked.
const EventWalker::Recorded* EventWalker::recorded(std::uint32_t definition, std::uint32_t begin,
                                                   std::uint32_t end) {
  if (definition < templateSlots_.size() && templateSlots_[definition] != 0)
    return &recorded_[templateSlots_[definition] - 1];
  if (definition >= templateSlots_.size() || recorded_.size() >= 0xFFFF)
    return nullptr;
  Recorded r;
  r.definition = definition;
  r.first = static_cast<std::uint32_t>(steps_.size());
  Recorder recorder{steps_};
  std::uint32_t pos = begin;
  scan(pos, end, recorder);
  r.usable = recorder.usable;
  if (!r.usable)
    steps_.resize(r.first);
  r.count = static_cast<std::uint32_t>(steps_.size()) - r.first;
  recorded_.push_back(r);
  templateSlots_[definition] = static_cast<std::uint16_t>(recorded_.size());
  touchedTemplates_.push_back(definition);
  return &recorded_.back();
}

// `r` is a copy: recording a template met on the way may move recorded_.
bool EventWalker::replay(Recorded r, std::span<const Value> subs, int nesting) {
  if (nesting > kMaxNesting)
    return false;
  for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
    if (failed_)
      return false;
    const Step& step = steps_[i];
    switch (step.kind) {
      case Step::Kind::kOpen:
        if (!startElement(step.name))
          return false;
        break;
      case Step::Kind::kCloseStart:
        finishAttribute();
        break;
      case Step::Kind::kCloseEmpty:
        finishAttribute();
        endElement();
        break;
      case Step::Kind::kClose:
        endElement();
        break;
      case Step::Kind::kAttribute:
        startAttribute(step.name);
        break;
      case Step::Kind::kText:
        markContent();
        text(step.value);
        break;
      case Step::Kind::kCharacter:
        markContent();
        character(step.number);
        break;
      case Step::Kind::kEntity:
        markContent();
        entity(step.value.offset);
        break;
      case Step::Kind::kSubstitution:
      case Step::Kind::kOptionalSubstitution:
        if (!substitute(subs, step.number, step.kind == Step::Kind::kOptionalSubstitution, nesting))
          return false;
        break;
      case Step::Kind::kBroken:
        return false;
      case Step::Kind::kEndOfStream:
        return true;
      case Step::Kind::kEnd:
        return !failed_ && step.number != 0;
    }
  }
  return false;  // not reached: every recording ends in one of the last three
}

bool EventWalker::templateInstance(std::uint32_t& pos, std::uint32_t end, int nesting) {
  if (std::uint64_t{pos} + 10 > end)
    return false;
  const std::uint32_t definition = *chunk_.u32(std::uint64_t{pos} + 6);
  pos += 10;
  // The definition: next definition offset (4), identifier (16), data size (4), data.
  const auto dataSize = chunk_.u32(std::uint64_t{definition} + 20);
  if (!dataSize || !chunk_.has(std::uint64_t{definition} + 24, *dataSize))
    return false;
  if (definition == pos) {  // defined right here, the first time the chunk uses it
    if (std::uint64_t{pos} + 24 + *dataSize > end)
      return false;
    pos += 24 + *dataSize;
  }
  const auto count = chunk_.u32(pos);
  if (!count || pos + 4 + std::uint64_t{*count} * 4 > end)
    return false;
  if (nesting >= kMaxNesting)
    return false;
  std::vector<Value>& values = subs_[static_cast<std::size_t>(nesting)];
  values.resize(*count);
  std::uint64_t at = pos + 4 + std::uint64_t{*count} * 4;
  // The descriptors, four bytes each: size (2), type (1), a byte unused.
  const auto descriptors =
      reinterpret_cast<const unsigned char*>(chunk_.slice(pos + 4, *count * 4ULL)->data());
  for (std::uint32_t i = 0; i < *count; ++i) {
    const unsigned char* d = descriptors + 4 * std::size_t{i};
    const auto size = static_cast<std::uint16_t>(d[0] | (d[1] << 8));
    values[i] = Value{d[2], static_cast<std::uint32_t>(at), size};
    at += size;
  }
  if (at > end)
    return false;
  pos = static_cast<std::uint32_t>(at);
  const std::uint32_t begin = definition + 24;
  if (const Recorded* r = recorded(definition, begin, begin + *dataSize); r && r->usable)
    return replay(*r, values, nesting + 1);
  std::uint32_t inner = begin;
  return walk(inner, begin + *dataSize, values, nesting + 1);
}

}  // namespace tallyvane::platform::evtx
