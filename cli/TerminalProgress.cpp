#include "cli/TerminalProgress.h"

namespace tallyvane::report {

TerminalProgress::TerminalProgress(std::ostream& out, std::string what,
                                   std::chrono::milliseconds delay)
    : out_(out), what_(std::move(what)), delay_(delay) {}

TerminalProgress::~TerminalProgress() {
  finish();
}

void TerminalProgress::report(const sources::ReadProgress& read) {
  const auto now = std::chrono::steady_clock::now();
  if (read.pass != pass_) {
    if (pass_ == 0)
      started_ = now;
    pass_ = read.pass;
  }
  if (now - started_ < delay_)
    return;
  if (shown_ && now - lastShown_ < std::chrono::milliseconds(100) && read.done < read.total)
    return;
  lastShown_ = now;
  shown_ = true;
  out_ << "\rReading " << what_ << " (pass " << pass_ << "): " << read.done << " of " << read.total
       << " records\x1b[K" << std::flush;
}

void TerminalProgress::finish() {
  if (!shown_)
    return;
  out_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace tallyvane::report
