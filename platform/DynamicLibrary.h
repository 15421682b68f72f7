#pragma once
// A shared library loaded when a source first needs it rather than when the
// program starts: a run pays only for the libraries its source uses, and a
// library that is missing fails the sources that need it, with a sentence
// saying which, instead of the whole program.
//
// The users of an optional library define the library's functions they call
// (same names and signatures as its headers declare) as forwarders that look
// the real function up here on first use, so that the program is not linked
// against the library at all.
#include <mutex>
#include <string>

namespace tallyvane::platform {

class DynamicLibrary {
 public:
  // What the library's functions are handed out as; cast to their own type.
  using Function = void (*)();

  // `fileName` is what the system's loader is given ("libsystemd.so.0");
  // `key` names the library to TALLYVANE_DISABLE_LIBS ("systemd").
  DynamicLibrary(const char* fileName, const char* key) : fileName_(fileName), key_(key) {}
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library on the first call; whether it is loaded. Safe to call
  // from several threads. The library stays loaded for the whole process.
  bool load();
  // The library's function `name`, loading the library first; null when the
  // library cannot be loaded or has no such function (an older version).
  Function function(const char* name);
  // Why the library cannot be loaded, as a sentence naming it
  // ("libhivex.so.0 is not installed"); empty when it is loaded.
  std::string error();

 private:
  const char* fileName_;
  const char* key_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

// Whether `key` is named in TALLYVANE_DISABLE_LIBS, a comma-separated list
// of library keys ("systemd,icu,hivex") read once per process. It is a test
// hook: a library named there is treated as not installed, so that tests can
// show what happens on a machine without it (a system library cannot be
// hidden from the loader by LD_LIBRARY_PATH).
bool libraryDisabledForTests(const char* key);

// What each system does (linux/, win32/): loads `fileName`, setting
// `missing` when no file of that name is found and `error` to the system's
// reason; finds a function of a loaded library. Nothing is ever unloaded.
void* loadSharedLibrary(const char* fileName, bool& missing, std::string& error);
DynamicLibrary::Function sharedLibraryFunction(void* handle, const char* name);

}  // namespace tallyvane::platform
