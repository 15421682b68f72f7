#include "platform/linux/LinuxHistory.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

#include "base/DatePicture.h"
#include "formats/evt/EventLogRecord.h"

namespace tallyvane::platform {

namespace {

// MESSAGE_IDs of the journal entries that mark the machine's state.
constexpr std::string_view kSleepStart = "6bbd95ee977941e497c48be27c254128";
constexpr std::string_view kSleepStop = "8811e6df2a8e40f58a94cea26f8ebf14";
constexpr std::string_view kShutdownStarted = "98268866d1d54a499c4e98921d93bc40";
constexpr std::string_view kJournalStopped = "d93fb3c9c24d451a97cea615ce59c00b";
constexpr std::string_view kClockChanged = "c7a787079b354eaaa9e77b371893cd27";

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

std::int64_t floorSeconds(std::int64_t usec) {
  std::int64_t seconds = usec / kMicrosecondsPerSecond;
  if (usec % kMicrosecondsPerSecond < 0)
    --seconds;
  return seconds;
}

std::uint32_t recordTime(std::int64_t seconds) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, 0xFFFFFFFFll));
}

struct JournalCloser {
  void operator()(sd_journal* journal) const { sd_journal_close(journal); }
};
using Journal = std::unique_ptr<sd_journal, JournalCloser>;

// The value of `field` in the current entry, or nothing.
std::optional<std::string> fieldValue(sd_journal* journal, const char* field) {
  const void* data = nullptr;
  std::size_t length = 0;
  if (sd_journal_get_data(journal, field, &data, &length) < 0)
    return std::nullopt;
  const std::string_view text(static_cast<const char*>(data), length);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return std::nullopt;
  return std::string(text.substr(equals + 1));
}

std::optional<std::int64_t> realtime(sd_journal* journal) {
  std::uint64_t usec = 0;
  if (sd_journal_get_realtime_usec(journal, &usec) < 0)
    return std::nullopt;
  return static_cast<std::int64_t>(usec);
}

// "Linux version 6.1.0-18-amd64 (debian-kernel@...) ..." gives "6.1.0-18-amd64".
std::string kernelReleaseOf(std::string_view message) {
  constexpr std::string_view kPrefix = "Linux version ";
  if (!message.starts_with(kPrefix))
    return {};
  message.remove_prefix(kPrefix.size());
  return std::string(message.substr(0, message.find(' ')));
}

bool isBootId(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A journal entry's two clocks: the wall clock (realtime) and the time since
// the boot that stands still while the machine sleeps (monotonic).
struct Stamp {
  std::int64_t realtime = 0;
  std::int64_t monotonic = 0;
  std::int64_t offset() const { return realtime - monotonic; }
};

std::optional<Stamp> stampOf(sd_journal* journal) {
  std::uint64_t monotonic = 0;
  sd_id128_t bootId{};
  const auto when = realtime(journal);
  if (!when || sd_journal_get_monotonic_usec(journal, &monotonic, &bootId) < 0)
    return std::nullopt;
  return Stamp{*when, static_cast<std::int64_t>(monotonic)};
}

// A step of the wall clock within a boot: the entry that says the clock was set,
// and how far the clock moved against the entry written just before it.
struct ClockStep {
  std::int64_t monotonic = 0;
  std::int64_t step = 0;
};

// What a boot's entries tell before their wall-clock times are mended.
struct BootEntries {
  Stamp first;
  Stamp last;
  std::vector<std::pair<std::int64_t, PowerTransition>> transitions;  // by monotonic time
  std::vector<ClockStep> steps;
  std::string headCursor;  // of the first entry
};

// A machine without a clock of its own starts at a made-up time and sets its
// clock when the network answers, so every entry written before that carries a
// wrong wall-clock time. The monotonic clock runs on across the correction: an
// entry's true time is its own time moved by every later step of the wall clock
// in the same boot. A step noted while the machine sleeps (between a sleep and
// its resume) is the clock catching up with the sleep, no correction.
//
// A machine with a clock of its own reads it again when it resumes: a small
// step after a resume mends the time the clock lost while the machine slept,
// and the entries before that sleep were right. Only a step of minutes or more
// (a clock that was never set) reaches back across a sleep.
constexpr std::int64_t kClockNeverSetUsec = 5 * 60 * kMicrosecondsPerSecond;

std::int64_t correctionBefore(std::int64_t monotonic, const std::vector<ClockStep>& steps,
                              const std::vector<std::int64_t>& resumes) {
  std::int64_t shift = 0;
  for (const ClockStep& step : steps) {
    if (step.monotonic <= monotonic)
      continue;
    const bool acrossSleep = std::any_of(resumes.begin(), resumes.end(), [&](std::int64_t resume) {
      return resume > monotonic && resume <= step.monotonic;
    });
    if (!acrossSleep || std::abs(step.step) >= kClockNeverSetUsec)
      shift += step.step;
  }
  return shift;
}

std::vector<ClockStep> correctionsOf(const BootEntries& entries) {
  std::vector<ClockStep> kept;
  for (const ClockStep& step : entries.steps) {
    bool asleep = false;
    for (const auto& [monotonic, transition] : entries.transitions) {
      if (monotonic > step.monotonic)
        break;
      asleep = transition.kind == PowerTransition::Kind::Sleep;
    }
    if (!asleep)
      kept.push_back(step);
  }
  return kept;
}

// The steps of the wall clock in the boot of `bootId`: each clock-change entry
// (by its cursor) against the boot's entry before it.
std::vector<ClockStep> clockSteps(sd_journal* journal, const std::string& bootId,
                                  const std::vector<std::string>& cursors) {
  const std::string bootMatch = "_BOOT_ID=" + bootId;
  sd_journal_flush_matches(journal);
  if (sd_journal_add_match(journal, bootMatch.data(), bootMatch.size()) < 0)
    return {};
  std::vector<ClockStep> steps;
  for (const std::string& cursor : cursors) {
    if (sd_journal_seek_cursor(journal, cursor.c_str()) < 0 || sd_journal_next(journal) <= 0)
      continue;
    const auto after = stampOf(journal);
    if (!after || sd_journal_previous(journal) <= 0)
      continue;
    const auto before = stampOf(journal);
    if (before && before->monotonic <= after->monotonic)
      steps.push_back(ClockStep{after->monotonic, after->offset() - before->offset()});
  }
  sd_journal_flush_matches(journal);
  std::sort(steps.begin(), steps.end(),
            [](const ClockStep& a, const ClockStep& b) { return a.monotonic < b.monotonic; });
  return steps;
}

// The boot whose entry the journal holds just before `cursor`'s, in the order
// the entries were written; empty when there is none.
std::string bootBefore(sd_journal* journal, const std::string& cursor) {
  if (cursor.empty() || sd_journal_seek_cursor(journal, cursor.c_str()) < 0 ||
      sd_journal_next(journal) <= 0 || sd_journal_previous(journal) <= 0) {
    return {};
  }
  std::uint64_t monotonic = 0;
  sd_id128_t bootId{};
  if (sd_journal_get_monotonic_usec(journal, &monotonic, &bootId) < 0)
    return {};
  char text[SD_ID128_STRING_MAX];
  return sd_id128_to_string(bootId, text);
}

// Puts `boots` (ordered by their start) in the order the journal wrote them,
// and keeps each after the end of the one before. A boot whose clock was never
// set right can carry times from before the previous boot's end; the times
// within it, kept by the monotonic clock, are right, so the whole boot moves to
// start no earlier than the previous boot's last entry. The journal's order is
// used only where each boot follows exactly one other.
void keepWrittenOrder(sd_journal* journal, std::vector<BootHistory>& boots,
                      const std::map<std::string, BootEntries>& entries) {
  if (boots.size() < 2)
    return;
  sd_journal_flush_matches(journal);
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < boots.size(); ++i)
    index.emplace(boots[i].bootId, i);
  std::map<std::string, std::string> next;  // boot ID -> the boot written after it
  std::size_t firsts = 0;
  std::string first;
  for (const BootHistory& boot : boots) {
    const auto stamps = entries.find(boot.bootId);
    const std::string before =
        stamps == entries.end() ? std::string() : bootBefore(journal, stamps->second.headCursor);
    if (before.empty() || !index.contains(before) || before == boot.bootId) {
      ++firsts;
      first = boot.bootId;
    } else if (!next.emplace(before, boot.bootId).second) {
      return;
    }
  }
  if (firsts != 1)
    return;
  std::vector<BootHistory> ordered;
  ordered.reserve(boots.size());
  std::set<std::string> seen;
  for (std::string id = first; !id.empty() && seen.insert(id).second;) {
    ordered.push_back(std::move(boots[index[id]]));
    const auto after = next.find(id);
    id = after == next.end() ? std::string() : after->second;
  }
  if (ordered.size() != boots.size())
    return;
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    const BootHistory& previous = ordered[i - 1];
    BootHistory& boot = ordered[i];
    const std::int64_t end = previous.shutdownUsec.value_or(previous.lastSignUsec);
    if (boot.startUsec >= end)
      continue;
    const std::int64_t shift = end - boot.startUsec;
    boot.startUsec += shift;
    boot.lastSignUsec += shift;
    if (boot.shutdownUsec)
      *boot.shutdownUsec += shift;
    for (PowerTransition& transition : boot.transitions)
      transition.usec += shift;
  }
  boots = std::move(ordered);
}

// The boots of an open journal. Every look-up goes through the journal's indexes:
// the boot IDs from the unique values of _BOOT_ID, each boot's first and last
// entry by seeking to the head and the tail of its match, and the state changes
// and clock changes by matching their MESSAGE_IDs, so the cost grows with the
// number of boots and state changes, not with the number of entries.
std::vector<BootHistory> readJournal(sd_journal* journal) {
  std::set<std::string> ids;
  if (sd_journal_query_unique(journal, "_BOOT_ID") >= 0) {
    const void* data = nullptr;
    std::size_t length = 0;
    SD_JOURNAL_FOREACH_UNIQUE(journal, data, length) {
      std::string_view text(static_cast<const char*>(data), length);
      constexpr std::string_view kField = "_BOOT_ID=";
      if (!text.starts_with(kField))
        continue;
      text.remove_prefix(kField.size());
      if (isBootId(text))
        ids.emplace(text);
    }
  }

  std::map<std::string, BootHistory> boots;
  std::map<std::string, BootEntries> entries;
  std::map<std::string, bool> endedInOrder;
  for (const std::string& id : ids) {
    const std::string match = "_BOOT_ID=" + id;
    sd_journal_flush_matches(journal);
    if (sd_journal_add_match(journal, match.data(), match.size()) < 0)
      continue;
    if (sd_journal_seek_head(journal) < 0 || sd_journal_next(journal) <= 0)
      continue;
    BootHistory boot;
    boot.bootId = id;
    BootEntries stamps;
    const auto first = stampOf(journal);
    if (!first)
      continue;
    stamps.first = stamps.last = *first;
    if (char* cursor = nullptr; sd_journal_get_cursor(journal, &cursor) >= 0) {
      stamps.headCursor = cursor;
      std::free(cursor);
    }
    boot.hostName = fieldValue(journal, "_HOSTNAME").value_or("");
    // The kernel's banner naming its release is normally the boot's first entry.
    boot.kernelRelease = kernelReleaseOf(fieldValue(journal, "MESSAGE").value_or(""));

    if (sd_journal_seek_tail(journal) >= 0 && sd_journal_previous(journal) > 0) {
      stamps.last = stampOf(journal).value_or(stamps.last);
      // The journal's own stop message is the last entry of a boot that ended in order.
      endedInOrder[id] = fieldValue(journal, "MESSAGE_ID") == kJournalStopped;
    }

    // Otherwise the kernel's first message of the boot.
    if (boot.kernelRelease.empty() && sd_journal_add_match(journal, "_TRANSPORT=kernel", 0) >= 0 &&
        sd_journal_seek_head(journal) >= 0 && sd_journal_next(journal) > 0) {
      boot.kernelRelease = kernelReleaseOf(fieldValue(journal, "MESSAGE").value_or(""));
    }
    boots.emplace(id, std::move(boot));
    entries.emplace(id, std::move(stamps));
  }

  sd_journal_flush_matches(journal);
  std::map<std::string, std::vector<std::string>> clockChanges;  // cursors by boot ID
  for (const std::string_view id : {kSleepStart, kSleepStop, kShutdownStarted, kClockChanged}) {
    const std::string match = "MESSAGE_ID=" + std::string(id);
    sd_journal_add_match(journal, match.data(), match.size());
  }
  if (sd_journal_seek_head(journal) >= 0) {
    while (sd_journal_next(journal) > 0) {
      std::uint64_t monotonic = 0;
      sd_id128_t bootId{};
      if (sd_journal_get_monotonic_usec(journal, &monotonic, &bootId) < 0)
        continue;
      char idText[SD_ID128_STRING_MAX];
      sd_id128_to_string(bootId, idText);
      const auto boot = entries.find(idText);
      const auto when = realtime(journal);
      const auto messageId = fieldValue(journal, "MESSAGE_ID");
      if (boot == entries.end() || !when || !messageId)
        continue;
      if (*messageId == kShutdownStarted) {
        endedInOrder[boot->first] = true;
      } else if (*messageId == kClockChanged) {
        char* cursor = nullptr;
        if (sd_journal_get_cursor(journal, &cursor) >= 0) {
          clockChanges[boot->first].emplace_back(cursor);
          std::free(cursor);
        }
      } else {
        PowerTransition transition;
        transition.usec = *when;
        if (*messageId == kSleepStart) {
          transition.kind = PowerTransition::Kind::Sleep;
          transition.sleepKind = fieldValue(journal, "SLEEP").value_or("");
        } else {
          transition.kind = PowerTransition::Kind::Resume;
        }
        boot->second.transitions.emplace_back(static_cast<std::int64_t>(monotonic),
                                              std::move(transition));
      }
    }
  }
  sd_journal_flush_matches(journal);
  for (const auto& [id, cursors] : clockChanges)
    entries[id].steps = clockSteps(journal, id, cursors);

  std::vector<BootHistory> result;
  result.reserve(boots.size());
  for (auto& [id, boot] : boots) {
    BootEntries& stamps = entries[id];
    std::stable_sort(stamps.transitions.begin(), stamps.transitions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<ClockStep> corrections = correctionsOf(stamps);
    std::vector<std::int64_t> resumes;
    for (const auto& [monotonic, transition] : stamps.transitions) {
      if (transition.kind == PowerTransition::Kind::Resume)
        resumes.push_back(monotonic);
    }
    const auto mend = [&corrections, &resumes](std::int64_t monotonic) {
      return correctionBefore(monotonic, corrections, resumes);
    };
    // A boot whose monotonic clock stood still during a sleep still starts when
    // its kernel did: the boot time comes from its first entry.
    boot.startUsec = stamps.first.offset() + mend(stamps.first.monotonic);
    boot.lastSignUsec = stamps.last.realtime + mend(stamps.last.monotonic);
    // In the boot's own order, which its wall clock may not keep.
    for (auto& [monotonic, transition] : stamps.transitions) {
      transition.usec += mend(monotonic);
      boot.transitions.push_back(std::move(transition));
    }
    if (endedInOrder[id])
      boot.shutdownUsec = boot.lastSignUsec;
    result.push_back(std::move(boot));
  }
  std::stable_sort(result.begin(), result.end(), [](const BootHistory& a, const BootHistory& b) {
    return a.startUsec < b.startUsec;
  });
  keepWrittenOrder(journal, result, entries);
  return result;
}

std::string boundedText(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// Formats a broken-down time by a Windows-style picture, always with the full
// year: a two-digit year would make the date of an unexpected shutdown
// ambiguous for whoever reads it back.
std::string formatPicture(std::string_view picture, const std::tm& tm,
                          const LocaleFormats& formats) {
  const PictureTexts texts{formats.longDayNames,
                           formats.shortDayNames,
                           formats.longMonthNames,
                           formats.shortMonthNames,
                           formats.am,
                           formats.pm};
  const PictureFields fields{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                             tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  std::string out;
  appendDatePicture(out, picture, fields, texts, PictureYear::kAlwaysFourDigits);
  return out;
}

}  // namespace

std::optional<std::vector<BootHistory>> readJournalDirectory(const std::string& directory) {
  if (access(directory.c_str(), R_OK | X_OK) != 0)
    return std::nullopt;
  sd_journal* raw = nullptr;
  if (sd_journal_open_directory(&raw, directory.c_str(), 0) < 0)
    return std::nullopt;
  const Journal journal(raw);
  return readJournal(journal.get());
}

std::optional<std::vector<BootHistory>> readSystemJournal(const std::string& root) {
  sd_journal* raw = nullptr;
  const int opened =
      root.empty() || root == "/"
          ? sd_journal_open(&raw, SD_JOURNAL_LOCAL_ONLY | SD_JOURNAL_SYSTEM)
          : sd_journal_open_directory(&raw, root.c_str(), SD_JOURNAL_OS_ROOT | SD_JOURNAL_SYSTEM);
  if (opened < 0)
    return std::nullopt;
  const Journal journal(raw);
  auto boots = readJournal(journal.get());
  if (boots.empty())
    return std::nullopt;
  return boots;
}

std::optional<std::vector<BootHistory>> readWtmpFile(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0)
    return std::nullopt;
  if (utmpxname(path.c_str()) != 0)
    return std::nullopt;
  setutxent();
  std::vector<BootHistory> boots;
  while (const utmpx* entry = getutxent()) {
    const std::int64_t usec =
        static_cast<std::int64_t>(entry->ut_tv.tv_sec) * kMicrosecondsPerSecond +
        static_cast<std::int64_t>(entry->ut_tv.tv_usec);
    if (entry->ut_type == BOOT_TIME) {
      BootHistory boot;
      boot.startUsec = usec;
      boot.lastSignUsec = usec;
      // systemd and sysvinit put the kernel release in the host field of the boot record.
      boot.kernelRelease = boundedText(entry->ut_host, sizeof entry->ut_host);
      boots.push_back(std::move(boot));
      continue;
    }
    // Records before the first boot record belong to a boot this file does not hold.
    if (boots.empty())
      continue;
    BootHistory& boot = boots.back();
    boot.lastSignUsec = std::max(boot.lastSignUsec, usec);
    if (entry->ut_type == RUN_LVL &&
        boundedText(entry->ut_user, sizeof entry->ut_user) == "shutdown" && !boot.shutdownUsec) {
      boot.shutdownUsec = usec;
    }
  }
  endutxent();
  utmpxname(UTMPX_FILE);
  return boots;
}

std::uint64_t wtmpCutBytes(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return 0;
  return static_cast<std::uint64_t>(status.st_size) % sizeof(utmpx);
}

bool looksLikeWtmpRecord(std::span<const std::byte> bytes) {
  // The type and the padding after it.
  constexpr std::size_t kTypeEnd = offsetof(utmpx, ut_pid);
  if (bytes.size() < kTypeEnd)
    return false;
  bytes = bytes.first(std::min(bytes.size(), sizeof(utmpx)));
  utmpx record{};
  std::memcpy(&record, bytes.data(), bytes.size());
  if (record.ut_type < EMPTY || record.ut_type > ACCOUNTING)
    return false;
  for (std::size_t i = sizeof record.ut_type; i < kTypeEnd; ++i) {
    if (bytes[i] != std::byte{0})
      return false;
  }
  // The terminal name: printable text, then nothing but NULs.
  const std::size_t lineStart = offsetof(utmpx, ut_line);
  const std::size_t lineEnd = std::min(bytes.size(), lineStart + sizeof record.ut_line);
  bool ended = false;
  for (std::size_t i = lineStart; i < lineEnd; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) {
      ended = true;
    } else if (ended || c < 0x20 || c == 0x7F) {
      return false;
    }
  }
  return true;
}

std::size_t wtmpRecordSize() {
  return sizeof(utmpx);
}

BootHistory currentKernelBoot() {
  BootHistory boot;
  timespec now{};
  timespec sinceBoot{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nowUsec =
      static_cast<std::int64_t>(now.tv_sec) * kMicrosecondsPerSecond + now.tv_nsec / 1000;
  if (clock_gettime(CLOCK_BOOTTIME, &sinceBoot) == 0) {
    boot.startUsec =
        nowUsec - (static_cast<std::int64_t>(sinceBoot.tv_sec) * kMicrosecondsPerSecond +
                   sinceBoot.tv_nsec / 1000);
  } else {
    std::ifstream stat("/proc/stat");
    std::string key;
    std::int64_t value = 0;
    while (stat >> key) {
      if (key == "btime" && stat >> value) {
        boot.startUsec = value * kMicrosecondsPerSecond;
        break;
      }
      stat.ignore(1 << 20, '\n');
    }
  }
  boot.lastSignUsec = nowUsec;
  struct utsname names {};
  if (uname(&names) == 0) {
    boot.kernelRelease = names.release;
    boot.hostName = names.nodename;
  }
  sd_id128_t id{};
  if (sd_id128_get_boot(&id) >= 0) {
    char text[SD_ID128_STRING_MAX];
    boot.bootId = sd_id128_to_string(id, text);
  }
  boot.running = true;
  return boot;
}

void addCurrentBoot(std::vector<BootHistory>& boots, const BootHistory& current) {
  constexpr std::int64_t kSlackUsec = 2 * kMicrosecondsPerSecond;
  BootHistory* same = nullptr;
  for (BootHistory& boot : boots) {
    if (!current.bootId.empty() && boot.bootId == current.bootId)
      same = &boot;
  }
  // Without a boot ID (wtmp), a boot that started at or after the kernel's boot
  // time is this one: no other boot can start later.
  if (same == nullptr) {
    for (BootHistory& boot : boots) {
      if (boot.bootId.empty() && boot.startUsec >= current.startUsec - kSlackUsec)
        same = &boot;
    }
  }
  if (same == nullptr) {
    boots.push_back(current);
    return;
  }
  same->running = true;
  same->shutdownUsec.reset();
  if (same->kernelRelease.empty())
    same->kernelRelease = current.kernelRelease;
  if (same->hostName.empty())
    same->hostName = current.hostName;
}

std::pair<std::string, std::string> unexpectedShutdownTexts(std::int64_t unixSeconds,
                                                            const LocaleFormats& formats) {
  const auto seconds = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr)
    return {};
  return {formatPicture(formats.longTime, local, formats),
          formatPicture(formats.shortDate, local, formats)};
}

std::shared_ptr<RecordList> buildSystemLog(std::vector<BootHistory> boots,
                                           const std::string& defaultHost,
                                           const ShutdownTextFormatter& formatTexts) {
  std::stable_sort(boots.begin(), boots.end(), [](const BootHistory& a, const BootHistory& b) {
    return a.startUsec < b.startUsec;
  });
  std::vector<EventLogRecordFields> events;
  const auto add = [&events](std::int64_t seconds, std::uint32_t eventId, std::uint16_t type,
                             const char* source, const std::string& computer,
                             std::vector<std::string> strings) {
    EventLogRecordFields fields;
    fields.timeGenerated = recordTime(seconds);
    fields.timeWritten = fields.timeGenerated;
    fields.eventId = eventId;
    fields.eventType = type;
    fields.sourceName = source;
    fields.computerName = computer;
    fields.strings = std::move(strings);
    events.push_back(std::move(fields));
  };

  for (std::size_t i = 0; i < boots.size(); ++i) {
    const BootHistory& boot = boots[i];
    const std::string& computer = boot.hostName.empty() ? defaultHost : boot.hostName;
    std::vector<std::string> release;
    if (!boot.kernelRelease.empty())
      release.push_back(boot.kernelRelease);
    add(floorSeconds(boot.startUsec), kEventOsVersionAtBoot, kEventLogInformationType,
        kSourceEventLog, computer, std::move(release));
    for (const PowerTransition& transition : boot.transitions) {
      if (transition.kind == PowerTransition::Kind::Sleep) {
        std::vector<std::string> kind;
        if (!transition.sleepKind.empty())
          kind.push_back(transition.sleepKind);
        add(floorSeconds(transition.usec), kEventEnteringSleep, kEventLogInformationType,
            kSourceKernelPower, computer, std::move(kind));
      } else {
        add(floorSeconds(transition.usec), kEventResumed, kEventLogInformationType,
            kSourceKernelGeneral, computer, {});
      }
    }
    if (boot.running)
      continue;
    if (boot.shutdownUsec) {
      add(floorSeconds(*boot.shutdownUsec), kEventLogStopped, kEventLogInformationType,
          kSourceEventLog, computer, {});
    } else if (i + 1 < boots.size()) {
      // Written at the next boot's start, in the second before its start record:
      // readers that order records by time alone then always see the crashed boot
      // closed before the next one opens.
      const BootHistory& next = boots[i + 1];
      const std::int64_t written = floorSeconds(next.startUsec);
      auto [time, date] = formatTexts(floorSeconds(boot.lastSignUsec));
      add(written - 1, kEventUnexpectedShutdown, kEventLogErrorType, kSourceEventLog,
          next.hostName.empty() ? defaultHost : next.hostName, {std::move(time), std::move(date)});
      events.back().timeWritten = recordTime(written);
    }
  }

  std::stable_sort(events.begin(), events.end(),
                   [](const EventLogRecordFields& a, const EventLogRecordFields& b) {
                     return a.timeGenerated < b.timeGenerated;
                   });
  auto list = std::make_shared<RecordList>(1);
  list->reserve(events.size(), events.size() * 160);
  std::uint32_t number = 1;
  for (EventLogRecordFields& fields : events) {
    fields.recordNumber = number++;
    list->append(buildEventLogRecord(fields));
  }
  return list;
}

}  // namespace tallyvane::platform
