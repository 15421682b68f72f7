#include "platform/DynamicLibrary.h"

#include <windows.h>

#include "base/Unicode.h"

namespace tallyvane::platform {

void* loadSharedLibrary(const char* fileName, bool& missing, std::string& error) {
  // The application's folder and System32 only: never the current folder,
  // from which a planted DLL of the same name would be taken.
  const std::u16string name = utf8ToUtf16(fileName);
  HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(name.c_str()), nullptr,
                                  LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    const DWORD code = GetLastError();
    missing = code == ERROR_MOD_NOT_FOUND;
    error = "error " + std::to_string(code);
  }
  return module;
}

DynamicLibrary::Function sharedLibraryFunction(void* handle, const char* name) {
  return reinterpret_cast<DynamicLibrary::Function>(
      GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace tallyvane::platform
