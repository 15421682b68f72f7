#pragma once
// Progress of a log read, for every front-end: an event log service that
// passes every call on and tells a callback how many records have come in of
// how many. The journal opens its log more than once; each opening is a pass.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/EventLogService.h"

namespace tallyvane::sources {

struct ReadProgress {
  std::uint64_t done = 0;   // records read so far in this pass
  std::uint64_t total = 0;  // records the log holds; 0 when it does not say
  int pass = 0;             // 1 for the first opening of the log, and so on
};

// Called when a pass begins (done 0), after every read (also the one that
// finds the end) and every few thousand records looked at in place.
using ReadProgressCallback = std::function<void(const ReadProgress&)>;

class ProgressEventLogService : public platform::EventLogService {
 public:
  ProgressEventLogService(std::shared_ptr<platform::EventLogService> inner,
                          ReadProgressCallback callback);
  std::unique_ptr<platform::EventLog> open(std::string_view server, std::string_view logName,
                                           std::uint32_t* error) override;

 private:
  std::shared_ptr<platform::EventLogService> inner_;
  ReadProgressCallback callback_;
  int passes_ = 0;
};

}  // namespace tallyvane::sources
