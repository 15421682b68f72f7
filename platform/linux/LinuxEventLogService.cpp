#include "platform/linux/LinuxEventLogService.h"

#include <paths.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/Unicode.h"
#include "platform/linux/LinuxRegistry.h"

namespace tallyvane::platform {

namespace {

// wtmp records carry no host name. A wtmp file that lies in var/log of a copied or
// mounted root file system has the machine's name in etc/hostname of that root.
std::string hostNameBesideWtmp(const std::string& path) {
  const std::filesystem::path file(path);
  if (!file.filename().string().starts_with("wtmp"))
    return {};
  const std::filesystem::path log = file.parent_path();
  if (log.filename() != "log" || log.parent_path().filename() != "var")
    return {};
  std::ifstream in(log.parent_path().parent_path() / "etc" / "hostname");
  std::string name;
  if (!in || !std::getline(in, name))
    return {};
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
    name.pop_back();
  return name;
}

LogNote cutWtmpNote(const std::string& path, std::uint64_t cut, std::uint64_t wholeRecords) {
  const std::string read = wholeRecords == 0   ? "no whole record comes before it."
                           : wholeRecords == 1 ? "the whole record before it is read."
                                               : "the " + std::to_string(wholeRecords) +
                                                     " whole records before it are read.";
  return {"wtmp cut short", path + ": its last record is cut short (" + std::to_string(cut) +
                                " of " + std::to_string(wtmpRecordSize()) +
                                " bytes), as when the machine stopped while writing it; " + read};
}

// Whether the machine under `root` keeps its journal on disk: journald keeps it
// in /run only, lost at every shutdown, when /var/log/journal does not exist
// (Storage=auto, the default) or when its configuration says Storage=volatile
// or none.
bool keepsJournalOnDisk(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::string storage = "auto";
  std::vector<fs::path> files = {root / "etc/systemd/journald.conf"};
  std::vector<fs::path> dropIns;
  std::error_code ec;
  for (fs::directory_iterator it(root / "etc/systemd/journald.conf.d", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".conf")
      dropIns.push_back(it->path());
  }
  std::sort(dropIns.begin(), dropIns.end());
  files.insert(files.end(), dropIns.begin(), dropIns.end());
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const auto start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, 8, "Storage=") != 0)
        continue;
      storage = line.substr(start + 8);
      while (!storage.empty() && static_cast<unsigned char>(storage.back()) <= ' ')
        storage.pop_back();
    }
  }
  if (storage == "volatile" || storage == "none")
    return false;
  if (storage == "persistent")
    return true;
  return fs::is_directory(root / "var/log/journal", ec);
}

}  // namespace

LinuxEventLogService::LinuxEventLogService()
    : origin_(Origin::ThisMachine), hostName_(linuxHostName()) {}

LinuxEventLogService::LinuxEventLogService(Origin origin, std::string path)
    : origin_(origin), path_(std::move(path)) {
  if (origin_ == Origin::ThisMachine) {
    hostName_ = linuxHostName();
  } else if (origin_ == Origin::WtmpFile) {
    hostName_ = hostNameBesideWtmp(path_);
  }
}

bool LinuxEventLogService::isThisMachine(std::string_view server) const {
  while (!server.empty() && server.front() == '\\')
    server.remove_prefix(1);
  return server.empty() || (!hostName_.empty() && equalsIgnoreAsciiCase(server, hostName_));
}

std::string LinuxEventLogService::machinePath(const std::string& path) const {
  if (path_.empty())
    return path;
  return (std::filesystem::path(path_) / std::filesystem::path(path).relative_path()).string();
}

std::optional<std::vector<BootHistory>> LinuxEventLogService::readHistory() const {
  std::vector<LogNote> notes;
  return readHistory(notes);
}

std::optional<std::vector<BootHistory>> LinuxEventLogService::readHistory(
    std::vector<LogNote>& notes) const {
  const auto noteCutWtmp = [&notes](const std::string& path,
                                    const std::optional<std::vector<BootHistory>>& boots) {
    if (const std::uint64_t cut = wtmpCutBytes(path); cut != 0 && boots) {
      std::error_code ec;
      const std::uint64_t size = std::filesystem::file_size(path, ec);
      notes.push_back(cutWtmpNote(path, cut, ec ? 0 : size / wtmpRecordSize()));
    }
  };
  switch (origin_) {
    case Origin::JournalDirectory:
      return readJournalDirectory(path_);
    case Origin::WtmpFile: {
      auto boots = readWtmpFile(path_);
      noteCutWtmp(path_, boots);
      return boots;
    }
    case Origin::ThisMachine:
      break;
  }
  const BootHistory running = currentKernelBoot();
  const bool kept = keepsJournalOnDisk(path_.empty() ? "/" : path_);
  auto boots = readSystemJournal(path_);
  // A journal kept in memory only holds the running boot at most: wtmp, which
  // lies on disk, then knows the boots before it.
  const bool runningOnly =
      boots && boots->size() == 1 && (*boots)[0].bootId == running.bootId && !kept;
  if (!boots || boots->empty() || runningOnly) {
    const std::string wtmp = machinePath(_PATH_WTMP);
    auto fromWtmp = readWtmpFile(wtmp);
    if (fromWtmp)
      addCurrentBoot(*fromWtmp, running);
    if (!runningOnly || (fromWtmp && fromWtmp->size() > 1)) {
      boots = std::move(fromWtmp);
      noteCutWtmp(wtmp, boots);
    }
  }
  if (!boots)
    boots.emplace();
  addCurrentBoot(*boots, running);
  if (boots->size() == 1 && !kept) {
    notes.push_back(
        {"Only the running boot is known",
         "Only the running boot is known: this machine keeps its journal in memory only (there "
         "is no /var/log/journal, or journald is told Storage=volatile or none), so each boot's "
         "history "
         "is lost when it shuts down, and wtmp names no earlier boot. To keep the history from "
         "now on, set Storage=persistent in the [Journal] section of "
         "/etc/systemd/journald.conf (or create /var/log/journal) and run "
         "sudo systemctl restart systemd-journald."});
  }
  return boots;
}

std::vector<LogNote> LinuxEventLogService::notes() const {
  return notes_;
}

std::shared_ptr<RecordList> LinuxEventLogService::systemRecords() const {
  std::vector<LogNote> notes;
  auto boots = readHistory(notes);
  notes_ = std::move(notes);
  if (!boots)
    return nullptr;
  ShutdownTextFormatter formatter = formatter_;
  if (!formatter) {
    formatter = [formats = userLocaleFormats()](std::int64_t seconds) {
      return unexpectedShutdownTexts(seconds, formats);
    };
  }
  return buildSystemLog(std::move(*boots), hostName_, formatter);
}

std::unique_ptr<EventLog> LinuxEventLogService::open(std::string_view server,
                                                     std::string_view logName,
                                                     std::uint32_t* error) {
  // Another machine is out of reach, as one whose RPC server does not answer.
  if (!server.empty() && (origin_ != Origin::ThisMachine || !isThisMachine(server))) {
    if (error)
      *error = kRpcServerUnavailable;
    return nullptr;
  }
  if (!equalsIgnoreAsciiCase(logName, "System")) {
    return std::make_unique<RecordListEventLog>(std::make_shared<RecordList>());
  }
  auto records = systemRecords();
  if (!records) {
    if (error)
      *error = kErrorFileNotFound;
    return nullptr;
  }
  return std::make_unique<RecordListEventLog>(std::move(records));
}

}  // namespace tallyvane::platform
