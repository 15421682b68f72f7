#include <unistd.h>

#include "platform/Console.h"

namespace tallyvane::platform {

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

}  // namespace tallyvane::platform
