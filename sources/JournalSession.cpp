#include "sources/JournalSession.h"

namespace tallyvane::sources {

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
}

}  // namespace tallyvane::sources
