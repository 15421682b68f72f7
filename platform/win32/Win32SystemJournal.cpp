#include "platform/SystemJournal.h"

namespace tallyvane::platform {

bool userCanReadSystemJournal() {
  return true;
}

}  // namespace tallyvane::platform
