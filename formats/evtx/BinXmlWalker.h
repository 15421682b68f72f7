#pragma once
// Walking the binary XML of one event record: its tokens, the chunk's names
// and templates, and the substitution values of each template instance. The
// walk makes no XML text: it keeps only what the EVENTLOGRECORD of the event
// needs (RawParts), its texts in UTF-16.
//
// A template's tokens are read once per chunk and replayed for each of its
// instances: what each token does to the record depends only on the template,
// the values of an instance come in only at the substitutions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"
#include "formats/evtx/BinXmlValues.h"
#include "formats/evtx/EvtxEventMapping.h"

namespace tallyvane::platform::evtx {

// The element and attribute names the record needs; every other name is kOther.
enum Name : std::uint8_t {
  kUnresolved = 0,
  kOther,
  kSystem,
  kEventData,
  kUserData,
  kProvider,
  kEventID,
  kLevel,
  kTask,
  kKeywords,
  kTimeCreated,
  kEventRecordID,
  kChannel,
  kComputer,
  kSecurity,
  kData,
  kComplexData,
  kBinary,
  kQualifiers,
  kNameAttribute,
  kEventSourceName,
  kSystemTime,
  kUserID,
  kBroken,  // the name is not inside the chunk
};

// A name string of the chunk: next string offset (4), hash (2), number of
// characters (2), the UTF-16 characters and a terminating NUL.
inline constexpr std::uint32_t kNameHeaderSize = 8;

// What an element is to the record.
enum Role : std::uint8_t {
  kIgnored,
  kRoot,
  kSystemRole,
  kEventDataRole,
  kUserDataRole,
  kUserBody,   // an element right below <UserData>
  kUserInner,  // below that: its text counts when it has no child elements
  kProviderRole,
  kEventIdRole,
  kLevelRole,
  kTaskRole,
  kKeywordsRole,
  kTimeCreatedRole,
  kRecordIdRole,
  kChannelRole,
  kComputerRole,
  kSecurityRole,
  kDataItem,
  kBinaryItem,
};

// The attribute being read.
enum AttributeRole : std::uint8_t {
  kNoAttribute,
  kOtherAttribute,  // an attribute the record does not need
  kQualifiersAttribute,
  kProviderNameAttribute,
  kEventSourceNameAttribute,
  kSystemTimeAttribute,
  kUserIdAttribute,
};

// Texts that keep their room when cleared, so that the records after the first
// allocate next to nothing.
struct TextList {
  std::vector<Text> items;  // the first `count` count
  std::size_t count = 0;

  Text& add() {
    if (count == items.size())
      items.emplace_back();
    Text& text = items[count++];
    text.clear();
    return text;
  }
  std::span<const Text> view() const { return {items.data(), count}; }
};

// What an event's binary XML gives the record, with its texts in UTF-16. One
// of these serves every record of a chunk.
// Only the first <System>, <EventData> and <UserData> below the root count,
// and within them the first element of each name.
struct RawParts : EvtxSystemNumbers {
  bool hasRoot = false;      // the event could be read at all
  bool hasSystem = false;    // <System>
  bool hasProvider = false;  // <Provider>
  bool hasBody = false;      // <EventData> or <UserData>
  bool hasProviderName = false, hasEventSourceName = false, hasComputer = false, hasChannel = false;
  Text providerName, eventSourceName;  // <Provider Name EventSourceName>
  Text computer, channel;              // with surrounding white space removed
  std::vector<std::byte> userSid;      // <Security UserID>, binary
  // <EventData>'s Data and ComplexData texts, or the texts of <UserData>'s
  // leaf elements; <EventData>'s Binary bytes.
  TextList strings;
  std::vector<std::byte> data;

  void reset() {
    static_cast<EvtxSystemNumbers&>(*this) = {};
    hasRoot = hasSystem = hasProvider = hasBody = false;
    hasProviderName = hasEventSourceName = hasComputer = hasChannel = false;
    providerName.clear();
    eventSourceName.clear();
    computer.clear();
    channel.clear();
    userSid.clear();
    strings.count = 0;
    data.clear();
  }
};

inline constexpr int kMaxDepth = 64;    // element nesting
inline constexpr int kMaxNesting = 16;  // templates and nested binary XML inside each other

class EventWalker {
 public:
  // The chunk the records are read from; what was learnt of the chunk before
  // (names, templates) is forgotten.
  void setChunk(const ByteReader& chunk);
  // Reads the event whose binary XML runs from chunk offset `begin` to `end`
  // into `parts`. False when the binary XML is broken before its root element
  // ends.
  bool read(std::uint32_t begin, std::uint32_t end, RawParts& parts);

 private:
  // --- names, the walk and templates: BinXmlWalker.cpp
  Name nameAt(std::uint32_t offset);
  Name resolveName(std::uint32_t offset) const;
  bool nameRef(std::uint32_t& pos, std::uint32_t end, Name& name);

  // --- the walk
  template <typename Visit>
  bool scan(std::uint32_t& pos, std::uint32_t end, Visit& visit);
  struct Live;
  bool walk(std::uint32_t& pos, std::uint32_t end, std::span<const Value> subs, int nesting);
  bool substitute(std::span<const Value> subs, std::uint16_t id, bool optional, int nesting);

  // --- templates
  // A template's tokens, read once per chunk: what each does to the record
  // depends only on the template, the values of an instance come in only at
  // the substitutions. Replaying these steps does what walking the template
  // does.
  struct Step {
    enum class Kind : std::uint8_t {
      kOpen,
      kCloseStart,
      kCloseEmpty,
      kClose,
      kAttribute,
      kText,
      kCharacter,
      kEntity,
      kSubstitution,
      kOptionalSubstitution,
      kBroken,       // a token that does not fit: the walk fails here
      kEndOfStream,  // the walk ends well here
      kEnd,          // the template's bytes end here (value: inside them or not)
    };
    Kind kind = Kind::kBroken;
    Name name = kOther;
    std::uint16_t number = 0;  // value index, character code, or 1 for an end inside
    Value value;               // a text, or an entity's name offset
  };
  struct Recorder;
  struct Recorded {
    std::uint32_t definition = 0;
    std::uint32_t first = 0, count = 0;  // its steps in steps_
    bool usable = false;
  };
  const Recorded* recorded(std::uint32_t definition, std::uint32_t begin, std::uint32_t end);
  bool replay(Recorded r, std::span<const Value> subs, int nesting);
  bool templateInstance(std::uint32_t& pos, std::uint32_t end, int nesting);

  // --- what the record keeps: BinXmlEventParts.cpp, the small steps below
  struct Level {
    Role role = kIgnored;
    bool hadChild = false;
    // An element whose only content is optional values that are all absent is
    // left out of the event, as if it were not there.
    bool content = false;
    bool absentOptional = false;
    bool capture = false;  // its text is kept
    bool numeric = false;  // its text is a number the record needs
    // A number's one value is read as it is, its text made only when more
    // text follows it.
    bool deferred = false;
    std::uint8_t pieces = 0;  // pieces of text: 0, 1, or 2 for more
    Value first;              // the first piece of text, for a Data item holding one array
  };
  std::optional<std::uint64_t> directNumber(const Value& v) const;
  std::optional<std::uint64_t> elementNumber(const Level& level, const Text& text);
  void undefer(Level& level, Text& out);
  bool startElement(Name name);
  Role roleBelow(Role parent, Name name);
  void endElement();
  std::string_view utf8Of(std::u16string_view text);
  std::optional<std::uint64_t> number(std::u16string_view text);
  void finishElement(const Level& level, Text& text);
  void startAttribute(Name name);
  void finishAttribute();
  bool keepAttributeValue(const Value& v);
  void markContent();
  Text* textTarget();
  void text(const Value& v);
  void appendValueText(Text& out, const Value& v);
  void character(std::uint32_t code);
  void entity(std::uint32_t nameOffset);

  ByteReader chunk_;
  std::vector<std::uint8_t> names_;  // what each name offset of the chunk stands for
  std::vector<std::uint32_t> touchedNames_;
  std::vector<std::uint16_t> templateSlots_;  // by definition offset: 1 + index in recorded_
  std::vector<std::uint32_t> touchedTemplates_;
  std::vector<Recorded> recorded_;
  std::vector<Step> steps_;
  RawParts* parts_ = nullptr;
  int depth_ = 0;
  bool rootDone_ = false;
  bool failed_ = false;
  bool seenSystem_ = false, seenEventData_ = false, seenUserData_ = false;
  std::uint32_t seenSystemChildren_ = 0;
  std::uint32_t attributesSeen_ = 0;
  AttributeRole attribute_ = kNoAttribute;
  Text attributeText_;
  Value attributeValue_;  // the attribute's one value, kept without text
  bool attributeValueKept_ = false;
  std::array<Level, kMaxDepth> levels_{};
  std::array<Text, kMaxDepth> texts_{};
  std::array<std::vector<Value>, kMaxNesting> subs_{};
  TextList userStrings_;  // the texts of <UserData>
  std::string scratch_;   // room for ASCII forms
};

// Small steps the walk and the replay of templates take for nearly every token.

inline void EventWalker::markContent() {
  if (attribute_ == kNoAttribute && depth_ > 0)
    levels_[depth_ - 1].content = true;
}

// Where text goes now: the attribute being read, the element's text, or nowhere.
inline Text* EventWalker::textTarget() {
  if (attribute_ == kOtherAttribute)
    return nullptr;
  if (attribute_ != kNoAttribute) {
    if (attributeValueKept_) {
      // More text follows the kept value: the attribute is read as text.
      attributeValueKept_ = false;
      appendValueText(attributeText_, attributeValue_);
    }
    return &attributeText_;
  }
  if (depth_ == 0 || !levels_[depth_ - 1].capture)
    return nullptr;
  return &texts_[depth_ - 1];
}

// Before more text follows a deferred value, the value's text goes first.
inline void EventWalker::undefer(Level& level, Text& out) {
  if (level.deferred) {
    level.deferred = false;
    appendValueText(out, level.first);
  }
}

inline void EventWalker::endElement() {
  if (depth_ == 0)
    return;
  --depth_;
  if (depth_ == 0)
    rootDone_ = true;
  Level& level = levels_[depth_];
  if (!level.content && level.absentOptional)
    return;  // left out
  if (depth_ > 0) {
    levels_[depth_ - 1].hadChild = true;
    levels_[depth_ - 1].content = true;
  }
  if (level.capture)
    finishElement(level, texts_[depth_]);
}

inline void EventWalker::startAttribute(Name name) {
  finishAttribute();
  if (depth_ == 0)
    return;
  const Role role = levels_[depth_ - 1].role;
  AttributeRole attribute = kNoAttribute;
  if (role == kEventIdRole && name == kQualifiers)
    attribute = kQualifiersAttribute;
  else if (role == kProviderRole && name == kNameAttribute)
    attribute = kProviderNameAttribute;
  else if (role == kProviderRole && name == kEventSourceName)
    attribute = kEventSourceNameAttribute;
  else if (role == kTimeCreatedRole && name == kSystemTime)
    attribute = kSystemTimeAttribute;
  else if (role == kSecurityRole && name == kUserID)
    attribute = kUserIdAttribute;
  // Only the first attribute of a name counts.
  attribute_ = kOtherAttribute;
  if (attribute != kNoAttribute && (attributesSeen_ & (1u << attribute)) == 0) {
    attributesSeen_ |= 1u << attribute;
    attribute_ = attribute;
    attributeText_.clear();
    attributeValueKept_ = false;
  }
}

inline void EventWalker::character(std::uint32_t code) {
  if (Text* out = textTarget()) {
    if (attribute_ == kNoAttribute) {
      undefer(levels_[depth_ - 1], *out);
      levels_[depth_ - 1].pieces = 2;  // not a single value any more
    }
    *out += (code >= 0xD800 && code <= 0xDFFF) || code == 0 ? char16_t{0xFFFD}
                                                            : static_cast<char16_t>(code);
  }
}

}  // namespace tallyvane::platform::evtx
