#include "support/EvtxXmlOracle.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ByteReader.h"
#include "base/Unicode.h"
#include "formats/evt/EventLogRecord.h"
#include "formats/evtx/BinXmlWalker.h"
#include "formats/evtx/EvtxChunks.h"

namespace tallyvane::platform {

namespace {

using evtx::EventWalker;
using evtx::RawParts;
using evtx::Text;

// A small XML tree: enough for the event XML the .evtx parser renders. Names
// lose their namespace prefix; text is the entity-decoded character data of
// the element itself (not of its children).
struct XmlNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<XmlNode> children;

  const XmlNode* child(std::string_view local) const {
    for (const auto& c : children)
      if (c.name == local)
        return &c;
    return nullptr;
  }
  const std::string* attribute(std::string_view local) const {
    for (const auto& [key, value] : attributes)
      if (key == local)
        return &value;
    return nullptr;
  }
};

// A character reference's code point as UTF-8; one no character stands for
// becomes U+FFFD.
void appendReferenced(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = 0xFFFD;
  appendUtf8(out, cp);
}

// Appends `text` with its character and entity references replaced. An
// unknown or malformed reference stays as written.
void appendDecoded(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t semi = text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) {
      out += c;
      ++i;
      continue;
    }
    const std::string_view ref = text.substr(i + 1, semi - i - 1);
    bool known = true;
    if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "amp") {
      out += '&';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      known = ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
      if (known)
        appendReferenced(out, cp);
    } else {
      known = false;
    }
    if (known) {
      i = semi + 1;
    } else {
      out += c;
      ++i;
    }
  }
}

std::string_view localName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A forgiving parser: it never reads outside the text, limits the nesting, and
// on malformed input keeps what it has read so far.
class XmlParser {
 public:
  explicit XmlParser(std::string_view text) : s_(text) {}

  // The first element of the document, or nothing.
  std::optional<XmlNode> parseDocument() {
    while (pos_ < s_.size()) {
      const std::size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos)
        return std::nullopt;
      pos_ = lt;
      if (skipMarkup())
        continue;
      // A document cut short still gives the elements read before the cut.
      XmlNode root;
      parseElement(root, 0);
      if (root.name.empty())
        return std::nullopt;
      return root;
    }
    return std::nullopt;
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool startsWith(std::string_view prefix) const { return s_.substr(pos_).starts_with(prefix); }

  // Skips a declaration, processing instruction, comment or DOCTYPE at pos_.
  bool skipMarkup() {
    auto skipTo = [&](std::string_view end) {
      const std::size_t at = s_.find(end, pos_);
      pos_ = at == std::string_view::npos ? s_.size() : at + end.size();
      return true;
    };
    if (startsWith("<?"))
      return skipTo("?>");
    if (startsWith("<!--"))
      return skipTo("-->");
    if (startsWith("<!") && !startsWith("<![CDATA["))
      return skipTo(">");
    return false;
  }

  std::string_view readName() {
    const std::size_t begin = pos_;
    while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>' &&
           s_[pos_] != '=' && s_[pos_] != '<')
      ++pos_;
    return s_.substr(begin, pos_ - begin);
  }

  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_]))
      ++pos_;
  }

  // Parses the element whose '<' is at pos_. False on input too broken to go on.
  bool parseElement(XmlNode& node, int depth) {
    if (depth > kMaxDepth)
      return false;
    ++pos_;  // '<'
    const std::string_view name = readName();
    if (name.empty())
      return false;
    node.name = std::string(localName(name));
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size())
        return false;
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      if (startsWith("/>")) {
        pos_ += 2;
        return true;
      }
      const std::string_view key = readName();
      if (key.empty())
        return false;
      skipSpace();
      std::string value;
      if (pos_ < s_.size() && s_[pos_] == '=') {
        ++pos_;
        skipSpace();
        if (pos_ >= s_.size())
          return false;
        const char quote = s_[pos_];
        if (quote != '"' && quote != '\'')
          return false;
        const std::size_t end = s_.find(quote, pos_ + 1);
        if (end == std::string_view::npos)
          return false;
        appendDecoded(value, s_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
      }
      node.attributes.emplace_back(std::string(localName(key)), std::move(value));
    }
    // Content up to the matching end tag.
    while (pos_ < s_.size()) {
      const std::size_t lt = s_.find('<', pos_);
      const std::size_t textEnd = lt == std::string_view::npos ? s_.size() : lt;
      appendDecoded(node.text, s_.substr(pos_, textEnd - pos_));
      pos_ = textEnd;
      if (pos_ >= s_.size())
        return false;
      if (startsWith("</")) {
        const std::size_t gt = s_.find('>', pos_);
        pos_ = gt == std::string_view::npos ? s_.size() : gt + 1;
        return true;
      }
      if (startsWith("<![CDATA[")) {
        const std::size_t end = s_.find("]]>", pos_);
        const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
        node.text.append(s_.substr(pos_ + 9, stop - std::min(stop, pos_ + 9)));
        pos_ = end == std::string_view::npos ? s_.size() : end + 3;
        continue;
      }
      if (skipMarkup())
        continue;
      XmlNode child;
      const bool ok = parseElement(child, depth + 1);
      node.children.push_back(std::move(child));
      if (!ok)
        return false;
    }
    return false;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

std::optional<std::uint64_t> childNumber(const XmlNode* parent, std::string_view name) {
  if (parent == nullptr)
    return std::nullopt;
  const XmlNode* node = parent->child(name);
  if (node == nullptr)
    return std::nullopt;
  return parseEvtxUnsigned(node->text);
}

// The text of every leaf element below `node`, in document order.
void collectLeafTexts(const XmlNode& node, std::vector<std::string>& out, int depth = 0) {
  if (depth > 64)
    return;
  for (const auto& child : node.children) {
    if (child.children.empty())
      out.push_back(child.text);
    else
      collectLeafTexts(child, out, depth + 1);
  }
}

EvtxEventParts partsOf(const RawParts& raw) {
  EvtxEventParts parts;
  static_cast<EvtxSystemNumbers&>(parts) = raw;
  parts.hasRoot = raw.hasRoot;
  parts.hasSystem = raw.hasSystem;
  parts.hasProvider = raw.hasProvider;
  parts.hasBody = raw.hasBody;
  if (raw.hasProviderName)
    parts.providerName = utf16ToUtf8(raw.providerName);
  if (raw.hasEventSourceName)
    parts.eventSourceName = utf16ToUtf8(raw.eventSourceName);
  if (raw.hasComputer)
    parts.computer = utf16ToUtf8(raw.computer);
  if (raw.hasChannel)
    parts.channel = utf16ToUtf8(raw.channel);
  parts.userSid = raw.userSid;
  for (const Text& text : raw.strings.view())
    parts.strings.push_back(utf16ToUtf8(text));
  parts.data = raw.data;
  return parts;
}

// Collects each event as an EvtxEvent.
struct EventSink {
  std::vector<EvtxEvent> events;

  void expect(std::size_t) {}

  void add(const RawParts& raw, const EvtxEventValues& values) {
    EvtxXmlEventValues fallback;
    static_cast<EvtxEventValues&>(fallback) = values;
    events.push_back(mapEvtxEventParts(partsOf(raw), fallback));
  }
};

}  // namespace

EvtxEvent mapEvtxEvent(const EvtxXmlEventValues& v) {
  EvtxEventParts parts;
  std::optional<XmlNode> root;
  if (!v.xml.empty())
    root = XmlParser(v.xml).parseDocument();
  if (!root)
    return mapEvtxEventParts(std::move(parts), v);
  parts.hasRoot = true;
  if (const XmlNode* system = root->child("System")) {
    parts.hasSystem = true;
    parts.eventId = childNumber(system, "EventID");
    if (const XmlNode* node = system->child("EventID")) {
      if (const std::string* q = node->attribute("Qualifiers"))
        parts.qualifiers = parseEvtxUnsigned(*q);
    }
    parts.level = childNumber(system, "Level");
    parts.keywords = childNumber(system, "Keywords");
    parts.task = childNumber(system, "Task");
    parts.eventRecordId = childNumber(system, "EventRecordID");
    if (const XmlNode* provider = system->child("Provider")) {
      parts.hasProvider = true;
      if (const std::string* name = provider->attribute("Name"))
        parts.providerName = *name;
      if (const std::string* name = provider->attribute("EventSourceName"))
        parts.eventSourceName = *name;
    }
    if (const XmlNode* computer = system->child("Computer"))
      parts.computer = std::string(trimEvtxSpace(computer->text));
    if (const XmlNode* channel = system->child("Channel"))
      parts.channel = std::string(trimEvtxSpace(channel->text));
    if (const XmlNode* security = system->child("Security")) {
      if (const std::string* sid = security->attribute("UserID"))
        parts.userSid = sidFromText(*sid);
    }
    if (const XmlNode* node = system->child("TimeCreated")) {
      if (const std::string* t = node->attribute("SystemTime"))
        parts.timeCreated = evtxXmlTimeToUnix(*t);
    }
  }
  if (const XmlNode* eventData = root->child("EventData")) {
    parts.hasBody = true;
    for (const auto& item : eventData->children) {
      if (item.name == "Binary") {
        const auto bytes = bytesFromHex(item.text);
        parts.data.insert(parts.data.end(), bytes.begin(), bytes.end());
      } else if (item.name == "Data" || item.name == "ComplexData") {
        parts.strings.push_back(item.text);
      }
    }
  } else if (const XmlNode* userData = root->child("UserData")) {
    parts.hasBody = true;
    for (const auto& body : userData->children)
      collectLeafTexts(body, parts.strings);
  }
  return mapEvtxEventParts(std::move(parts), v);
}

EvtxEvent mapEvtxEventParts(EvtxEventParts p, const EvtxXmlEventValues& v) {
  EvtxEvent event;
  auto& f = event.fields;
  event.headerIdentifier = v.identifier;
  if (!p.eventId && v.eventIdentifier)
    p.eventId = *v.eventIdentifier;
  if (!p.qualifiers && v.qualifiers)
    p.qualifiers = *v.qualifiers;
  if (!p.level && v.level)
    p.level = *v.level;
  mapEvtxSystemNumbers(p, v, f);

  // Source: the provider's event source name where it has one.
  if (p.eventSourceName && !p.eventSourceName->empty())
    f.sourceName = std::move(*p.eventSourceName);
  else if (p.providerName)
    f.sourceName = std::move(*p.providerName);
  if (f.sourceName.empty())
    f.sourceName = v.sourceName;

  if (p.computer)
    f.computerName = std::move(*p.computer);
  if (f.computerName.empty())
    f.computerName = v.computerName;
  f.userSid = std::move(p.userSid);
  if (f.userSid.empty() && !v.userSid.empty())
    f.userSid = sidFromText(v.userSid);
  if (p.channel)
    event.channel = std::move(*p.channel);
  event.eventRecordId = p.eventRecordId;

  // Insertion strings and binary data.
  if (p.hasRoot) {
    f.strings = std::move(p.strings);
    f.data = std::move(p.data);
  } else {
    f.strings = v.strings;
  }
  // NumStrings is 16 bits wide.
  if (f.strings.size() > 0xFFFF)
    f.strings.resize(0xFFFF);
  return event;
}

EvtxLaidOutEvents layOutEvtxEvents(std::vector<EvtxEvent> events) {
  EvtxLaidOutEvents out;
  auto bytes = std::make_shared<std::vector<std::byte>>();
  std::vector<std::size_t> starts;
  starts.reserve(events.size());
  out.keys.reserve(events.size());
  for (const auto& e : events) {
    starts.push_back(bytes->size());
    appendEventLogRecord(e.fields, *bytes);
    EvtxRecordKey key{e.eventRecordId, e.headerIdentifier, 0};
    if (!e.channel.empty()) {
      const auto found = std::find(out.channels.begin(), out.channels.end(), e.channel);
      key.channel = static_cast<std::uint32_t>(found - out.channels.begin());
      if (found == out.channels.end())
        out.channels.push_back(e.channel);
    }
    out.keys.push_back(key);
  }
  out.records.reserve(events.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : bytes->size();
    out.records.emplace_back(bytes->data() + starts[i], next - starts[i]);
  }
  out.owner = std::move(bytes);
  return out;
}

void assembleEvtxLog(std::vector<EvtxEvent> events, std::string_view fallbackName,
                     EvtxLogFile& file) {
  assembleEvtxLog(layOutEvtxEvents(std::move(events)), fallbackName, file);
}

bool parseEvtxEvent(std::span<const std::byte> chunk, std::uint32_t begin, std::uint32_t end,
                    EvtxEventParts& parts) {
  EventWalker walker;
  walker.setChunk(ByteReader(chunk));
  RawParts raw;
  const bool ok =
      walker.read(begin, static_cast<std::uint32_t>(std::min<std::size_t>(end, chunk.size())), raw);
  parts = partsOf(raw);
  return ok;
}

EvtxParseResult parseEvtxChunks(std::span<const std::byte> file, unsigned threads) {
  EvtxParseResult result;
  auto parts = evtx::readAllChunks<EventSink>(file, threads, result);
  std::size_t total = 0;
  for (const auto& p : parts)
    total += p.sink.events.size();
  result.events.reserve(total);
  for (auto& p : parts)
    std::move(p.sink.events.begin(), p.sink.events.end(), std::back_inserter(result.events));
  return result;
}

}  // namespace tallyvane::platform
