#include "sources/ReadProgress.h"

#include <algorithm>

#include "eventlog/Orvex_EventLogNT.h"

namespace tallyvane::sources {

namespace {

class ProgressEventLog : public platform::EventLog {
 public:
  ProgressEventLog(std::unique_ptr<platform::EventLog> inner, const ReadProgressCallback& callback,
                   int pass)
      : inner_(std::move(inner)), callback_(callback), pass_(pass) {
    std::uint32_t count = 0;
    if (inner_->numberOfRecords(count))
      total_ = count;
  }
  bool numberOfRecords(std::uint32_t& count) override { return inner_->numberOfRecords(count); }
  bool oldestRecord(std::uint32_t& number) override { return inner_->oldestRecord(number); }
  platform::EventLogReadResult read(std::uint32_t flags, std::uint32_t recordNumber,
                                    std::span<std::byte> buffer) override {
    const platform::EventLogReadResult result = inner_->read(flags, recordNumber, buffer);
    if (result.ok()) {
      std::span<const std::byte> bytes(buffer.data(),
                                       std::min<std::size_t>(result.bytesRead, buffer.size()));
      while (!bytes.empty()) {
        const std::size_t length = RecordWalker::recordLength(bytes);
        if (length == 0)
          break;
        ++done_;
        bytes = bytes.subspan(length);
      }
    }
    // Also after the read that finds the end, so that a window is kept alive
    // to the last call.
    tell();
    return result;
  }
  bool visitNewestFirst(const platform::RecordVisitor& visit) override {
    // Records looked at in place are counted as they pass; the callback hears
    // of them every few thousand and at the end.
    constexpr std::uint64_t kEvery = 4096;
    const bool visited = inner_->visitNewestFirst([&](std::span<const std::byte> record) {
      ++done_;
      if (done_ % kEvery == 0)
        tell();
      return visit(record);
    });
    if (visited)
      tell();
    return visited;
  }

 private:
  void tell() {
    if (callback_)
      callback_({std::min(done_, total_ == 0 ? done_ : total_), total_, pass_});
  }

  std::unique_ptr<platform::EventLog> inner_;
  const ReadProgressCallback& callback_;
  int pass_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

ProgressEventLogService::ProgressEventLogService(std::shared_ptr<platform::EventLogService> inner,
                                                 ReadProgressCallback callback)
    : inner_(std::move(inner)), callback_(std::move(callback)) {}

std::unique_ptr<platform::EventLog> ProgressEventLogService::open(std::string_view server,
                                                                  std::string_view logName,
                                                                  std::uint32_t* error) {
  const int pass = ++passes_;
  if (callback_)
    callback_({0, 0, pass});
  std::unique_ptr<platform::EventLog> log = inner_->open(server, logName, error);
  if (!log)
    return nullptr;
  return std::make_unique<ProgressEventLog>(std::move(log), callback_, pass);
}

}  // namespace tallyvane::sources
