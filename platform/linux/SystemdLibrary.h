#pragma once
// libsystemd, loaded when the journal or logind is first asked rather than
// when the program starts. SystemdLibrary.cpp defines the libsystemd
// functions the project calls (as libsystemd's headers declare them) and
// forwards them to the library's; error() says why a journal cannot be read
// when the library is missing.
#include "platform/DynamicLibrary.h"

namespace tallyvane::platform {

DynamicLibrary& systemdLibrary();

}  // namespace tallyvane::platform
