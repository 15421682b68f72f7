#include "formats/evtx/EvtxParser.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Unicode.h"
#include "formats/evt/EventLogRecord.h"
#include "formats/evtx/EvtxChunks.h"

namespace tallyvane::platform {

namespace {

using evtx::RawParts;
using evtx::Text;

// Lays out each event at once as the record it is served as (record number
// 0), its texts taken as they are in UTF-16, with no UTF-8 on the way.
struct RecordSink {
  std::vector<std::byte> bytes;
  std::vector<std::size_t> starts;
  std::vector<EvtxRecordKey> keys;
  std::vector<Text> channels{Text()};  // what the keys' channel numbers stand for

  // Room for the records of `fileBytes` of chunks: the records take about as
  // much as the chunks do; room never touched costs no memory.
  void expect(std::size_t fileBytes) { bytes.reserve(fileBytes); }

  void add(const RawParts& raw, const EvtxEventValues& values) {
    EventLogRecordFields numbers;
    mapEvtxSystemNumbers(raw, values, numbers);
    EventLogRecordTexts16 texts;
    // Source: the provider's event source name where it has one.
    if (raw.hasEventSourceName && !raw.eventSourceName.empty())
      texts.sourceName = raw.eventSourceName;
    else if (raw.hasProviderName)
      texts.sourceName = raw.providerName;
    texts.computerName = raw.computer;
    texts.userSid = raw.userSid;
    texts.strings = raw.strings.view().first(std::min<std::size_t>(raw.strings.count, 0xFFFF));
    texts.data = raw.data;
    starts.push_back(bytes.size());
    appendEventLogRecord(numbers, texts, bytes);
    keys.push_back({raw.eventRecordId, values.identifier, channelNumber(raw.channel)});
  }

  std::uint32_t channelNumber(const Text& channel) {
    if (channel.empty())
      return 0;
    if (channels[last_] == channel)
      return last_;
    for (std::uint32_t i = 1; i < channels.size(); ++i) {
      if (channels[i] == channel)
        return last_ = i;
    }
    channels.push_back(channel);
    return last_ = static_cast<std::uint32_t>(channels.size() - 1);
  }

 private:
  std::uint32_t last_ = 0;
};

}  // namespace

EvtxParsedRecords parseEvtxRecords(std::span<const std::byte> file, unsigned threads) {
  EvtxParsedRecords result;
  auto parts = evtx::readAllChunks<RecordSink>(file, threads, result);
  auto& out = result.laidOut;
  auto blocks = std::make_shared<std::vector<std::vector<std::byte>>>();
  std::size_t total = 0;
  for (const auto& p : parts)
    total += p.sink.keys.size();
  out.records.reserve(total);
  out.keys.reserve(total);
  for (auto& p : parts) {
    RecordSink& sink = p.sink;
    // The thread's channel numbers as the log's.
    std::vector<std::uint32_t> channel(sink.channels.size(), 0);
    for (std::size_t i = 1; i < sink.channels.size(); ++i) {
      const std::string name = utf16ToUtf8(sink.channels[i]);
      const auto found = std::find(out.channels.begin(), out.channels.end(), name);
      channel[i] = static_cast<std::uint32_t>(found - out.channels.begin());
      if (found == out.channels.end())
        out.channels.push_back(name);
    }
    blocks->push_back(std::move(sink.bytes));
    std::byte* base = blocks->back().data();
    const std::size_t end = blocks->back().size();
    for (std::size_t i = 0; i < sink.starts.size(); ++i) {
      const std::size_t next = i + 1 < sink.starts.size() ? sink.starts[i + 1] : end;
      out.records.emplace_back(base + sink.starts[i], next - sink.starts[i]);
      EvtxRecordKey key = sink.keys[i];
      key.channel = channel[key.channel];
      out.keys.push_back(key);
    }
  }
  out.owner = std::move(blocks);
  return result;
}

}  // namespace tallyvane::platform
