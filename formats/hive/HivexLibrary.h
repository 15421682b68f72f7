#pragma once
// hivex, loaded when the first hive is opened rather than when the program
// starts. HivexLibrary.cpp defines the hivex functions the hive registry calls
// (as hivex.h declares them) and forwards them to the library's.
#include "platform/DynamicLibrary.h"

namespace tallyvane::platform {

DynamicLibrary& hivexLibrary();

}  // namespace tallyvane::platform
