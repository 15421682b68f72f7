#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace tallyvane::platform {

void* loadSharedLibrary(const char* fileName, bool& missing, std::string& error) {
  // Local: the library's symbols do not join the program's, so that they
  // cannot be taken for the forwarders of the same names.
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "unknown error";
    // glibc says "<name>: cannot open shared object file: No such file or
    // directory" when no directory of the search holds the file.
    missing = std::strstr(error.c_str(), "No such file or directory") != nullptr;
  }
  return handle;
}

DynamicLibrary::Function sharedLibraryFunction(void* handle, const char* name) {
  return reinterpret_cast<DynamicLibrary::Function>(dlsym(handle, name));
}

}  // namespace tallyvane::platform
