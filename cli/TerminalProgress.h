#pragma once
// Progress of long log reads on a terminal: one line, kept up to date with the
// records read so far once a read has taken longer than a moment, and removed
// at the end.
#include <chrono>
#include <ostream>
#include <string>

#include "sources/ReadProgress.h"

namespace tallyvane::report {

class TerminalProgress {
 public:
  TerminalProgress(std::ostream& out, std::string what,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(500));
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Takes one report of the reads (see sources::ReadProgressCallback).
  void report(const sources::ReadProgress& read);
  // Removes the progress line, if one was shown.
  void finish();

 private:
  std::ostream& out_;
  std::string what_;
  std::chrono::milliseconds delay_;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point lastShown_{};
  int pass_ = 0;
  bool shown_ = false;
};

}  // namespace tallyvane::report
