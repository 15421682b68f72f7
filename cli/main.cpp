// tallyvane-report: prints the usage journal of this machine or of an exported log.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Report.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
  // Dates, times and numbers follow the user's locale.
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const tallyvane::sources::SourceEnvironment env;
  return tallyvane::report::runReport(args, std::cout, std::cerr, env,
                                      tallyvane::UserFormatSettings(),
                                      tallyvane::platform::standardErrorIsTerminal());
}
