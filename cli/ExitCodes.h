#pragma once
// The documented exit codes of tallyvane-report.
#include "sources/LogSources.h"

namespace tallyvane::report {

// Documented exit codes of tallyvane-report.
enum ExitCode : int {
  kExitOk = 0,
  kExitBuildFailed = 1,    // the journal could not be built from the log
  kExitUsage = 2,          // unknown option or bad arguments
  kExitFileNotFound = 3,   // the log file does not exist
  kExitUnreadable = 4,     // the log file exists but cannot be read
  kExitUnknownFormat = 5,  // the file is no log of a known format
};

// The exit code for a source that could not be opened.
int exitCodeFor(sources::SourceFailure failure);

}  // namespace tallyvane::report
