#pragma once
// Whether this user may read the whole of this machine's history.

namespace tallyvane::platform {

// On Linux: root, or a member of one of the groups the system journal is
// shared with (systemd-journal, adm, wheel). Without it this machine's history
// comes from wtmp alone and may lack crashes, sleeps and resumes. Windows lets
// every user read the System log: always true there.
bool userCanReadSystemJournal();

}  // namespace tallyvane::platform
