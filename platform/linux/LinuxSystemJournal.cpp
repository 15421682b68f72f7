#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/SystemJournal.h"

namespace tallyvane::platform {

bool userCanReadSystemJournal() {
  if (geteuid() == 0)
    return true;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)) + 1);
  const int got = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(got, 0)));
  groups.push_back(getegid());
  for (const char* name : {"systemd-journal", "adm", "wheel"}) {
    if (const group* entry = getgrnam(name)) {
      if (std::find(groups.begin(), groups.end(), entry->gr_gid) != groups.end())
        return true;
    }
  }
  return false;
}

}  // namespace tallyvane::platform
