// The libsystemd functions the project calls, defined under their own names
// (declared by libsystemd's headers) and forwarded to the library's, which is
// loaded on the first call: a report on a log file never maps it, nor the six
// libraries it brings, and the program is not linked against it.
//
// Without the library each function fails as libsystemd reports a failure
// (a negative errno, here -ENOSYS), so that its callers take the way they
// take when the journal cannot be read: this machine's history falls back to
// wtmp, and logind's sessions to utmp.
#include "platform/linux/SystemdLibrary.h"

#include <systemd/sd-daemon.h>
#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>
#include <systemd/sd-login.h>

#include <sys/stat.h>

#include <cerrno>

namespace tallyvane::platform {

DynamicLibrary& systemdLibrary() {
  static DynamicLibrary library("libsystemd.so.0", "systemd");
  return library;
}

}  // namespace tallyvane::platform

namespace {

// The library's function of the same name and type as `forwarder`.
template <typename Function>
Function* real(Function* /*forwarder*/, const char* name) {
  return reinterpret_cast<Function*>(tallyvane::platform::systemdLibrary().function(name));
}

constexpr int kUnavailable = -ENOSYS;

}  // namespace

// ---- sd-daemon, sd-id128 ----

// Answered here, as the library answers it (whether /run/systemd/system/ is
// a directory), without loading the library: the machine's facts ask it at
// start, whatever the source.
int sd_booted() {
  struct stat status {};
  if (lstat("/run/systemd/system/", &status) < 0)
    return errno == ENOENT ? 0 : -errno;
  return S_ISDIR(status.st_mode) ? 1 : 0;
}

int sd_id128_get_boot(sd_id128_t* ret) {
  static auto* const f = real(&sd_id128_get_boot, "sd_id128_get_boot");
  return f != nullptr ? f(ret) : kUnavailable;
}

char* sd_id128_to_string(sd_id128_t id, char s[SD_ID128_STRING_MAX]) {
  static auto* const f = real(&sd_id128_to_string, "sd_id128_to_string");
  if (f != nullptr)
    return f(id, s);
  // The 32 lowercase hex digits the library writes.
  constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned i = 0; i < 16; ++i) {
    s[2 * i] = kDigits[id.bytes[i] >> 4];
    s[2 * i + 1] = kDigits[id.bytes[i] & 15];
  }
  s[32] = '\0';
  return s;
}

// ---- sd-login ----

int sd_pid_get_session(pid_t pid, char** session) {
  static auto* const f = real(&sd_pid_get_session, "sd_pid_get_session");
  return f != nullptr ? f(pid, session) : kUnavailable;
}

int sd_session_get_uid(const char* session, uid_t* uid) {
  static auto* const f = real(&sd_session_get_uid, "sd_session_get_uid");
  return f != nullptr ? f(session, uid) : kUnavailable;
}

int sd_session_is_remote(const char* session) {
  static auto* const f = real(&sd_session_is_remote, "sd_session_is_remote");
  return f != nullptr ? f(session) : kUnavailable;
}

int sd_seat_get_active(const char* seat, char** session, uid_t* uid) {
  static auto* const f = real(&sd_seat_get_active, "sd_seat_get_active");
  return f != nullptr ? f(seat, session, uid) : kUnavailable;
}

// ---- sd-journal ----

int sd_journal_open(sd_journal** ret, int flags) {
  static auto* const f = real(&sd_journal_open, "sd_journal_open");
  return f != nullptr ? f(ret, flags) : kUnavailable;
}

int sd_journal_open_directory(sd_journal** ret, const char* path, int flags) {
  static auto* const f = real(&sd_journal_open_directory, "sd_journal_open_directory");
  return f != nullptr ? f(ret, path, flags) : kUnavailable;
}

void sd_journal_close(sd_journal* j) {
  static auto* const f = real(&sd_journal_close, "sd_journal_close");
  if (f != nullptr)
    f(j);
}

int sd_journal_next(sd_journal* j) {
  static auto* const f = real(&sd_journal_next, "sd_journal_next");
  return f != nullptr ? f(j) : kUnavailable;
}

int sd_journal_previous(sd_journal* j) {
  static auto* const f = real(&sd_journal_previous, "sd_journal_previous");
  return f != nullptr ? f(j) : kUnavailable;
}

int sd_journal_seek_head(sd_journal* j) {
  static auto* const f = real(&sd_journal_seek_head, "sd_journal_seek_head");
  return f != nullptr ? f(j) : kUnavailable;
}

int sd_journal_seek_tail(sd_journal* j) {
  static auto* const f = real(&sd_journal_seek_tail, "sd_journal_seek_tail");
  return f != nullptr ? f(j) : kUnavailable;
}

int sd_journal_get_cursor(sd_journal* j, char** cursor) {
  static auto* const f = real(&sd_journal_get_cursor, "sd_journal_get_cursor");
  return f != nullptr ? f(j, cursor) : kUnavailable;
}

int sd_journal_seek_cursor(sd_journal* j, const char* cursor) {
  static auto* const f = real(&sd_journal_seek_cursor, "sd_journal_seek_cursor");
  return f != nullptr ? f(j, cursor) : kUnavailable;
}

int sd_journal_add_match(sd_journal* j, const void* data, size_t size) {
  static auto* const f = real(&sd_journal_add_match, "sd_journal_add_match");
  return f != nullptr ? f(j, data, size) : kUnavailable;
}

void sd_journal_flush_matches(sd_journal* j) {
  static auto* const f = real(&sd_journal_flush_matches, "sd_journal_flush_matches");
  if (f != nullptr)
    f(j);
}

int sd_journal_get_data(sd_journal* j, const char* field, const void** data, size_t* length) {
  static auto* const f = real(&sd_journal_get_data, "sd_journal_get_data");
  return f != nullptr ? f(j, field, data, length) : kUnavailable;
}

int sd_journal_get_realtime_usec(sd_journal* j, uint64_t* ret) {
  static auto* const f = real(&sd_journal_get_realtime_usec, "sd_journal_get_realtime_usec");
  return f != nullptr ? f(j, ret) : kUnavailable;
}

int sd_journal_get_monotonic_usec(sd_journal* j, uint64_t* ret, sd_id128_t* ret_boot_id) {
  static auto* const f = real(&sd_journal_get_monotonic_usec, "sd_journal_get_monotonic_usec");
  return f != nullptr ? f(j, ret, ret_boot_id) : kUnavailable;
}

int sd_journal_query_unique(sd_journal* j, const char* field) {
  static auto* const f = real(&sd_journal_query_unique, "sd_journal_query_unique");
  return f != nullptr ? f(j, field) : kUnavailable;
}

void sd_journal_restart_unique(sd_journal* j) {
  static auto* const f = real(&sd_journal_restart_unique, "sd_journal_restart_unique");
  if (f != nullptr)
    f(j);
}

int sd_journal_enumerate_available_unique(sd_journal* j, const void** data, size_t* l) {
  static auto* const f =
      real(&sd_journal_enumerate_available_unique, "sd_journal_enumerate_available_unique");
  return f != nullptr ? f(j, data, l) : kUnavailable;
}
