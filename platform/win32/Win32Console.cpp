#include <io.h>

#include <cstdio>

#include "platform/Console.h"

namespace tallyvane::platform {

bool standardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace tallyvane::platform
