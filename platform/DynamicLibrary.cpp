#include "platform/DynamicLibrary.h"

#include <cstdlib>
#include <string_view>

namespace tallyvane::platform {

bool libraryDisabledForTests(const char* key) {
  static const std::string disabled = [] {
    const char* value = std::getenv("TALLYVANE_DISABLE_LIBS");
    return std::string(value != nullptr ? value : "");
  }();
  std::string_view rest = disabled;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == key)
      return true;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return false;
}

bool DynamicLibrary::load() {
  std::call_once(once_, [this] {
    if (libraryDisabledForTests(key_)) {
      error_ = std::string(fileName_) + " is not installed";
      return;
    }
    bool missing = false;
    std::string reason;
    handle_ = loadSharedLibrary(fileName_, missing, reason);
    if (handle_ == nullptr) {
      error_ = std::string(fileName_) +
               (missing ? " is not installed" : " cannot be loaded (" + reason + ")");
    }
  });
  return handle_ != nullptr;
}

DynamicLibrary::Function DynamicLibrary::function(const char* name) {
  return load() ? sharedLibraryFunction(handle_, name) : nullptr;
}

std::string DynamicLibrary::error() {
  load();
  return error_;
}

}  // namespace tallyvane::platform
