#pragma once
// Where a journal takes its records from, for every front-end: this machine's
// System log, a log file whose format is known by its extension or its first
// bytes, a folder of exported logs, another Linux machine's journal directory
// or wtmp file, or a Windows installation. A new file format is one entry in
// fileLogFormats().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Services.h"
#include "sources/WindowsInstallation.h"

namespace tallyvane::sources {

// Why a source could not be opened.
enum class SourceFailure {
  kNone,
  kNoLog,          // it was read, but holds no System log to build a journal from
  kNotFound,       // the file or folder does not exist
  kUnreadable,     // it exists but cannot be read
  kUnknownFormat,  // it is no log of a known format
};

// An event log service ready to be read, or why there is none.
struct OpenedLog {
  std::shared_ptr<platform::EventLogService> service;  // null when opening failed
  std::string description;  // for messages: "this machine's System log", the file name
  // True for the running machine's own log: its uptime belongs to the journal.
  bool thisMachine = false;
  SourceFailure failure = SourceFailure::kNone;
  std::string error;  // one sentence, set when service is null
  // Sentences printed before the journal: files that could not be read in a
  // folder, damaged files whose readable records are used.
  std::vector<std::string> warnings;
  // Set for a Windows installation read from disk: its registry, time zone
  // and facts replace this machine's for the journal and --system.
  std::shared_ptr<platform::WindowsInstallation> installation;
};

// What a source needs of the running program.
struct SourceEnvironment {
  platform::Services services = platform::systemServices();
  // The Windows installation whose log is read, if any (its services are
  // then in `services`).
  std::shared_ptr<platform::WindowsInstallation> installation;
};

using LogOpener = std::function<OpenedLog(const SourceEnvironment&)>;

// The System log of this machine through the platform's event log service.
OpenedLog openThisMachine(const SourceEnvironment& env);

// Another Linux machine's history: its journal directory (as journalctl -D) or
// its wtmp file.
OpenedLog openJournalDirectory(const std::filesystem::path& directory);
OpenedLog openWtmpFile(const std::filesystem::path& file);

// The System log of the Windows installation whose drive root is `root`,
// with its registry, time zone and facts.
OpenedLog openWindowsInstallation(const std::filesystem::path& root);

// One kind of log file.
struct FileLogFormat {
  std::string_view extension;    // with the dot, compared without regard to case
  std::string_view description;  // for --help and messages
  // True when the file's first bytes show this format (may be null).
  bool (*recognise)(const std::filesystem::path& path);
  OpenedLog (*open)(const std::filesystem::path& path);
};
const std::vector<FileLogFormat>& fileLogFormats();

// Opens a log file: a missing or unreadable file and a file of no known format
// give their failure and a sentence that names the file. A folder of
// exported logs (as winevt\Logs) is read when it holds .evtx files; a folder
// that is the root of a Windows installation is read as one.
OpenedLog openLogFile(const std::filesystem::path& path);

// The note for a journal without rows: the log holds no start, shutdown,
// sleep or resume record (another log opened by mistake, or one cut short).
std::string noJournalRecordsNote(const OpenedLog& log);

// The note for this machine's own log when the user may not read the system
// journal, so that its history comes from wtmp alone; empty when the history
// is whole or the log is another machine's.
std::string partialHistoryNote(const OpenedLog& log);
// Replaces the check of the user's access to the system journal (tests); an
// empty function restores it.
void setSystemJournalAccessCheck(std::function<bool()> check);

// Opens `path` as openLogFile does (.evt and .evtx files, folders of .evtx
// files, Windows installations), then as a journal directory (a folder) or a
// wtmp file (any other file). The error of the first attempt is kept when none
// succeeds.
OpenedLog openAnyLog(const std::filesystem::path& path);

}  // namespace tallyvane::sources
