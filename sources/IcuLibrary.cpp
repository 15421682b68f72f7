// ICU's calendar, loaded when the first zone is looked up by name rather than
// when the program starts: a report on a log file never maps ICU and its data.
// The functions the time zones call are defined here under their own names
// (as ICU's headers declare them, with the version suffix the headers add)
// and forward to the library's; the program is not linked against ICU.
//
// Without the library each function fails as ICU reports a failure (the
// status set, nothing returned), so that no zone is known by name and an
// installation's zone is taken from the rules stored with it.
#include <unicode/ucal.h>
#include <string>
#include <unicode/uvernum.h>

#include "platform/DynamicLibrary.h"
#include "sources/IanaTimeZone.h"

// The name a function is exported under: the headers rename ucal_open to
// ucal_open_72, and the name is spelled after that renaming.
#define TALLYVANE_ICU_SYMBOL(name) TALLYVANE_ICU_SPELL(name)
#define TALLYVANE_ICU_SPELL(name) #name

namespace {

// The calendar lives in the i18n library of the major version the headers
// are from; the common library and the data come with it.
tallyvane::platform::DynamicLibrary& icu() {
  static tallyvane::platform::DynamicLibrary library("libicui18n.so." U_ICU_VERSION_SHORT, "icu");
  return library;
}

std::string icuError() {
  return icu().error();
}

// The library's function of the same name and type as `forwarder`.
template <typename Function>
Function* real(Function* /*forwarder*/, const char* name) {
  return reinterpret_cast<Function*>(icu().function(name));
}

// Sets `status` as ICU does for a call it cannot serve (a failure already
// in it is kept).
void fail(UErrorCode* status) {
  if (status != nullptr && U_SUCCESS(*status))
    *status = U_UNSUPPORTED_ERROR;
}

}  // namespace

UCalendar* ucal_open(const UChar* zoneID, int32_t len, const char* locale, UCalendarType type,
                     UErrorCode* status) {
  static auto* const f = real(&ucal_open, TALLYVANE_ICU_SYMBOL(ucal_open));
  if (f != nullptr)
    return f(zoneID, len, locale, type, status);
  fail(status);
  return nullptr;
}

void ucal_close(UCalendar* cal) {
  static auto* const f = real(&ucal_close, TALLYVANE_ICU_SYMBOL(ucal_close));
  if (f != nullptr)
    f(cal);
}

void ucal_setMillis(UCalendar* cal, UDate dateTime, UErrorCode* status) {
  static auto* const f = real(&ucal_setMillis, TALLYVANE_ICU_SYMBOL(ucal_setMillis));
  if (f != nullptr)
    f(cal, dateTime, status);
  else
    fail(status);
}

int32_t ucal_get(const UCalendar* cal, UCalendarDateFields field, UErrorCode* status) {
  static auto* const f = real(&ucal_get, TALLYVANE_ICU_SYMBOL(ucal_get));
  if (f != nullptr)
    return f(cal, field, status);
  fail(status);
  return 0;
}

int32_t ucal_getCanonicalTimeZoneID(const UChar* id, int32_t len, UChar* result,
                                    int32_t resultCapacity, UBool* isSystemID, UErrorCode* status) {
  static auto* const f =
      real(&ucal_getCanonicalTimeZoneID, TALLYVANE_ICU_SYMBOL(ucal_getCanonicalTimeZoneID));
  if (f != nullptr)
    return f(id, len, result, resultCapacity, isSystemID, status);
  fail(status);
  return 0;
}

int32_t ucal_getTimeZoneIDForWindowsID(const UChar* winid, int32_t len, const char* region,
                                       UChar* id, int32_t idCapacity, UErrorCode* status) {
  static auto* const f =
      real(&ucal_getTimeZoneIDForWindowsID, TALLYVANE_ICU_SYMBOL(ucal_getTimeZoneIDForWindowsID));
  if (f != nullptr)
    return f(winid, len, region, id, idCapacity, status);
  fail(status);
  return 0;
}

std::string tallyvane::platform::zoneNamesUnavailable() {
  return icuError();
}
