#pragma once
// A source opened for building its journal, for every front-end: the services
// its records are read with (a Windows installation's registry and time zone
// in place of this machine's), the clock its journal is built with, and the
// progress of its reads.
#include <memory>

#include "journal/JournalBuilder.h"
#include "platform/Services.h"
#include "sources/LogSources.h"
#include "sources/ReadProgress.h"

namespace tallyvane::sources {

class JournalSession {
 public:
  // `opened` holds a service (a failed opening is the caller's to report);
  // `machine` is the environment of the running program; `progress`, when
  // given, hears of every read.
  JournalSession(OpenedLog opened, const SourceEnvironment& machine,
                 ReadProgressCallback progress = {});
  JournalSession(const JournalSession&) = delete;
  JournalSession& operator=(const JournalSession&) = delete;

  const OpenedLog& opened() const { return opened_; }
  // The environment the source's facts come from: the installation's
  // services for a Windows installation, else the running program's.
  const SourceEnvironment& environment() const { return environment_; }
  // The services the journal is built with; their event log is the source's.
  const platform::Services& services() const { return services_; }
  // The clock the journal is built with (today's date is this machine's).
  platform::SystemClock& clock() const { return *services_.clock; }
  // Whose journal it is: this machine's uptime belongs only to its own.
  JournalMachine machine() const {
    return opened_.thisMachine ? JournalMachine::kThisMachine : JournalMachine::kOtherMachine;
  }

 private:
  OpenedLog opened_;
  SourceEnvironment environment_;
  platform::Services services_;
  std::shared_ptr<platform::EventLogService> progress_;
};

}  // namespace tallyvane::sources
