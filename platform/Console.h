#pragma once
// The console the program was started from.

namespace tallyvane::platform {

// True when the standard error stream is a terminal (a console on Windows).
bool standardErrorIsTerminal();

}  // namespace tallyvane::platform
