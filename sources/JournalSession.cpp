#include "sources/JournalSession.h"

namespace tallyvane::sources {

namespace {

class NoUptimeClock : public platform::SystemClock {
 public:
  explicit NoUptimeClock(platform::SystemClock& real) : real_(real) {}
  std::uint64_t tickCount64() override { return 0; }
  platform::SystemTime localNow() override { return real_.localNow(); }

 private:
  platform::SystemClock& real_;
};

}  // namespace

JournalSession::JournalSession(OpenedLog opened, const SourceEnvironment& machine,
                               ReadProgressCallback progress)
    : opened_(std::move(opened)), environment_(machine) {
  if (opened_.installation) {
    environment_.services = opened_.installation->services(machine.services);
    environment_.installation = opened_.installation;
  }
  services_ = environment_.services;
  services_.eventLog = opened_.service.get();
  if (progress) {
    progress_ = std::make_shared<ProgressEventLogService>(opened_.service, std::move(progress));
    services_.eventLog = progress_.get();
  }
  if (!opened_.thisMachine && services_.clock != nullptr) {
    noUptime_ = std::make_unique<NoUptimeClock>(*services_.clock);
  }
}

platform::SystemClock& JournalSession::clock() const {
  return noUptime_ ? *noUptime_ : *services_.clock;
}

}  // namespace tallyvane::sources
