#include "platform/linux/LinuxHistory.h"

#include <unistd.h>
#include <utmpx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "base/ByteReader.h"
#include "eventlog/Orvex_EventLogNT.h"
#include "journal/JournalBuilder.h"
#include "platform/LinuxHistoryFiles.h"
#include "platform/linux/LinuxEventLogService.h"
#include "support/FakeEventLogService.h"
#include "support/JournalDoubles.h"
#include "support/JournalExport.h"
#include "support/LocaleSettings.h"
#include "support/TempDir.h"

namespace tallyvane::platform {
namespace {

using testing::JournalExport;
using testing::usec;
using testing::utcSeconds;

class TimeZoneGuard {
 public:
  explicit TimeZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ"))
      saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZoneGuard() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

LocaleFormats usFormats() {
  LocaleFormats f;
  f.shortDate = "M/d/yyyy";
  f.longTime = "h:mm:ss tt";
  f.am = "AM";
  f.pm = "PM";
  return f;
}

ShutdownTextFormatter usFormatter() {
  return [](std::int64_t seconds) { return unexpectedShutdownTexts(seconds, usFormats()); };
}

// What the reader makes of one served record, in a line easy to compare.
struct Served {
  std::uint32_t eventId;
  std::string source;
  std::int64_t time;  // TimeGenerated
  std::string description;
  std::string computer;
  TEventType type = etInformation;
  friend bool operator==(const Served&, const Served&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Served& s) {
    return out << s.eventId << " " << s.source << " @" << s.time << " [" << s.description << "] "
               << s.computer << " type " << int(s.type);
  }
};

std::vector<Served> readThroughReader(EventLogService& service) {
  Services services = systemServices();
  services.eventLog = &service;
  TEventLog log(true, services);
  log.SetSourceName("System");
  log.RefreshData(true);
  log.Sort();
  std::vector<Served> out;
  for (std::uint32_t i = 0; i < log.RecordCount(); ++i) {
    const TLogRecord& r = *log.Records(i);
    const auto seconds = static_cast<std::int64_t>(std::llround(r.DateTime * 86400.0)) -
                         static_cast<std::int64_t>(25569) * 86400;
    out.push_back(Served{r.EventID, r.Source, seconds, r.Description, r.Computer, r.EventType});
  }
  return out;
}

std::uint32_t u32At(std::span<const std::byte> record, std::size_t offset) {
  return ByteReader(record).u32(offset).value_or(0);
}

constexpr const char* kBootA = "0aa1d1c9c0e54b4c9f4a8c3f0a1b2c01";
constexpr const char* kBootB = "0bb1d1c9c0e54b4c9f4a8c3f0a1b2c02";
constexpr const char* kBootC = "0cc1d1c9c0e54b4c9f4a8c3f0a1b2c03";
constexpr const char* kBootD = "0dd1d1c9c0e54b4c9f4a8c3f0a1b2c04";

// Four boots: a clean one with a suspend; one that runs past midnight into a new
// month and ends without shutdown; a clean one with a hibernation that ends with
// the shutdown message but no journal stop; and a last one still going.
JournalExport fourBoots() {
  JournalExport j;
  const std::int64_t a = utcSeconds(2024, 1, 30, 8, 0, 10);
  j.boot(kBootA, usec(a), "alpha", "6.1.0-17-amd64");
  j.message(usec(a + 60), "Started session 1 of user ann.");
  j.sleep(usec(utcSeconds(2024, 1, 30, 12, 0, 40)), "suspend");
  const std::int64_t slept =
      usec(utcSeconds(2024, 1, 30, 13, 0, 5) - utcSeconds(2024, 1, 30, 12, 0, 40));
  j.resume(usec(utcSeconds(2024, 1, 30, 13, 0, 5)), slept);
  j.shutdownStarted(usec(utcSeconds(2024, 1, 30, 17, 0, 30)), slept);
  j.journalStopped(usec(utcSeconds(2024, 1, 30, 17, 0, 35)), slept);

  const std::int64_t b = utcSeconds(2024, 1, 31, 9, 0, 0);
  j.boot(kBootB, usec(b) + 250'000, "alpha", "6.1.0-18-amd64");
  j.message(usec(utcSeconds(2024, 1, 31, 23, 58, 0)), "still here");
  j.message(usec(utcSeconds(2024, 2, 1, 0, 30, 12)) + 900'000, "last words");

  const std::int64_t c = utcSeconds(2024, 2, 1, 8, 15, 0);
  j.boot(kBootC, usec(c), "alpha", "6.1.0-18-amd64");
  j.sleep(usec(utcSeconds(2024, 2, 1, 10, 0, 0)), "hibernate");
  const std::int64_t away = usec(3600);
  j.resume(usec(utcSeconds(2024, 2, 1, 11, 0, 0)), away);
  j.shutdownStarted(usec(utcSeconds(2024, 2, 1, 18, 0, 0)), away);
  j.message(usec(utcSeconds(2024, 2, 1, 18, 0, 4)), "Reached target System Power Off.", away);

  const std::int64_t d = utcSeconds(2024, 2, 2, 7, 0, 0);
  // Its first entry is no kernel banner: the release is found all the same.
  j.boot(kBootD, usec(d), "alpha-renamed", "6.1.0-18-amd64", false);
  j.message(usec(utcSeconds(2024, 2, 2, 7, 30, 0)), "working");
  return j;
}

class JournalHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(testing::kJournalRemote, X_OK) != 0) {
      GTEST_SKIP() << "systemd-journal-remote is not installed (scripts/deps.sh test)";
    }
  }
  testing::TempDir dir_;
};

TEST_F(JournalHistory, ServesBootsShutdownsCrashesAndSleepsAsTheWindowsRecords) {
  TimeZoneGuard utc("UTC");
  ASSERT_TRUE(fourBoots().write(dir_.path() / "system.journal"));
  LinuxEventLogService service(LinuxEventLogService::Origin::JournalDirectory,
                               dir_.path().string());
  service.setShutdownTextFormatter(usFormatter());

  const std::vector<Served> expected = {
      {6009, "EventLog", utcSeconds(2024, 1, 30, 8, 0, 10), "6.1.0-17-amd64", "alpha"},
      {42, "Microsoft-Windows-Kernel-Power", utcSeconds(2024, 1, 30, 12, 0, 40), "suspend",
       "alpha"},
      {1, "Microsoft-Windows-Kernel-General", utcSeconds(2024, 1, 30, 13, 0, 5), "", "alpha"},
      {6006, "EventLog", utcSeconds(2024, 1, 30, 17, 0, 35), "", "alpha"},
      {6009, "EventLog", utcSeconds(2024, 1, 31, 9, 0, 0), "6.1.0-18-amd64", "alpha"},
      // The crash of the boot of 31 January, written just before the next boot's
      // start record with the time and date of the boot's last entry.
      {6008, "EventLog", utcSeconds(2024, 2, 1, 8, 14, 59), "12:30:12 AM\r2/1/2024", "alpha",
       etError},
      {6009, "EventLog", utcSeconds(2024, 2, 1, 8, 15, 0), "6.1.0-18-amd64", "alpha"},
      {42, "Microsoft-Windows-Kernel-Power", utcSeconds(2024, 2, 1, 10, 0, 0), "hibernate",
       "alpha"},
      {1, "Microsoft-Windows-Kernel-General", utcSeconds(2024, 2, 1, 11, 0, 0), "", "alpha"},
      {6006, "EventLog", utcSeconds(2024, 2, 1, 18, 0, 4), "", "alpha"},
      {6009, "EventLog", utcSeconds(2024, 2, 2, 7, 0, 0), "6.1.0-18-amd64", "alpha-renamed"},
  };
  EXPECT_EQ(readThroughReader(service), expected);

  // Record numbers rise with time from 1, and the identifiers carry the upper
  // bits ReadEventLogW hands out.
  const auto records = service.systemRecords();
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->count(), expected.size());
  EXPECT_EQ(records->firstNumber(), 1u);
  for (std::size_t i = 0; i < records->count(); ++i) {
    EXPECT_EQ(u32At(records->at(i), 8), i + 1);
    if (i > 0) {
      EXPECT_LE(u32At(records->at(i - 1), 12), u32At(records->at(i), 12));
    }
  }
  EXPECT_EQ(u32At(records->at(0), 20), 0x80001779u);
  EXPECT_EQ(u32At(records->at(1), 20), 42u);
  EXPECT_EQ(u32At(records->at(3), 20), 0x80001776u);
  EXPECT_EQ(u32At(records->at(5), 20), 0x80001778u);
  // The unexpected shutdown is written at the next boot's start.
  EXPECT_EQ(u32At(records->at(5), 16),
            static_cast<std::uint32_t>(utcSeconds(2024, 2, 1, 8, 15, 0)));
}

// The journal built from the served history, in two locales: the crash time is
// written in the locale the journal reads it back with.
TEST_F(JournalHistory, BuildsTheUsageJournalFromTheServedHistory) {
  TimeZoneGuard utc("UTC");
  ASSERT_TRUE(fourBoots().write(dir_.path() / "system.journal"));
  struct Locale {
    FormatSettings settings;
    std::string crashCaption;
  };
  const Locale locales[] = {
      {testing::usEnglishSettings(), "Thursday, 2/1/2024 12:30:12 AM"},
      {testing::czechSettings(), ""},
  };
  for (const Locale& locale : locales) {
    LinuxEventLogService service(LinuxEventLogService::Origin::JournalDirectory,
                                 dir_.path().string());
    LocaleFormats formats;
    formats.shortDate = locale.settings.ShortDateFormat;
    formats.longTime = locale.settings.LongTimeFormat;
    formats.am = locale.settings.TimeAMString;
    formats.pm = locale.settings.TimePMString;
    service.setShutdownTextFormatter(
        [formats](std::int64_t s) { return unexpectedShutdownTexts(s, formats); });
    Services services = systemServices();
    services.eventLog = &service;
    testing::FixedOffsetZone zone(0);
    services.timeZone = &zone;
    testing::FixedClock clock;
    clock.now = SystemTime{2024, 2, 2, 2, 12, 0, 0, 0};
    TOrvex_EventLog log(nullptr, services);
    VectorListModel days;
    VectorListModel months;
    testing::RecordingJournalView view;
    RefreshJournal(log, days, months, view, clock, locale.settings);

    std::vector<std::string> lines;
    for (const JournalRow& r : days.rows) {
      lines.push_back(std::to_string(r.RowMarker) + " " + r.SubItem1 + "|" + r.SubItem2);
    }
    const std::vector<std::string> expected = {
        "-3 The operating system started|",
        "0 The system entered sleep|",
        "0 The system has resumed from sleep|",
        "0 The operating system was shut down|9h 00m (8h 00m)",
        "-2 |",
        "-3 The operating system started|",
        // The crashed session and its day end at its last entry, 00:30:12 on
        // 1 February, not when the next boot wrote the record.
        "-4 Unexpected shutdown|15h 30m",
        "-2 |",
        "-3 The operating system started|",
        "0 The system entered sleep|",
        "0 The system has resumed from sleep|",
        "0 The operating system was shut down|9h 45m (8h 45m)",
        "-2 |",
        "-3 The operating system started|",
    };
    EXPECT_EQ(lines, expected) << locale.settings.ShortDateFormat;
    if (!locale.crashCaption.empty()) {
      EXPECT_EQ(days.rows.at(6).Caption, locale.crashCaption);
    }
    ASSERT_EQ(months.rows.size(), 1u);
    EXPECT_EQ(months.rows[0].SubItem1, "24h 30m");
  }
}

// The day list of a System log served by the fake service, in UTC.
std::vector<std::string> journalOf(std::shared_ptr<RecordList> records) {
  testing::FakeEventLogService service;
  service.addRawLog("System", std::move(records));
  Services services = systemServices();
  services.eventLog = &service;
  testing::FixedOffsetZone zone(0);
  services.timeZone = &zone;
  testing::FixedClock clock;
  clock.now = SystemTime{2024, 3, 1, 5, 12, 0, 0, 0};
  TOrvex_EventLog log(nullptr, services);
  VectorListModel days, months;
  testing::RecordingJournalView view;
  RefreshJournal(log, days, months, view, clock, testing::usEnglishSettings());
  std::vector<std::string> lines;
  for (const JournalRow& r : days.rows)
    lines.push_back(r.Caption + "|" + r.SubItem1 + "|" + r.SubItem2);
  lines.push_back(view.spentTimeText);
  return lines;
}

// The history's unexpected shutdown is stamped one second before the next
// boot's start; Windows writes it with the start's own time stamp just before
// the start. The journal is the same either way, and the crashed day ends at
// the crash.
TEST(LinuxHistory, ACrashGivesTheJournalOfTheWindowsOrder) {
  TimeZoneGuard utc("UTC");
  struct Case {
    const char* name;
    std::int64_t crashedStart, crash, nextStart;
    const char* crashedDay;
  };
  const Case cases[] = {
      {"a crash before midnight, the boot after it", utcSeconds(2024, 2, 1, 20, 0, 0),
       utcSeconds(2024, 2, 1, 23, 30, 12), utcSeconds(2024, 2, 2, 0, 30, 0), "3h 30m"},
      {"a crash on Friday, the boot on Monday", utcSeconds(2024, 2, 2, 8, 0, 0),
       utcSeconds(2024, 2, 2, 17, 0, 0), utcSeconds(2024, 2, 5, 8, 0, 0), "9h 00m"},
  };
  const std::int64_t lastStart = utcSeconds(2024, 2, 20, 8, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootHistory crashed;
    crashed.startUsec = usec(c.crashedStart);
    crashed.lastSignUsec = usec(c.crash);
    BootHistory next;
    next.startUsec = usec(c.nextStart);
    next.lastSignUsec = next.shutdownUsec.emplace(usec(c.nextStart + 3600));
    BootHistory last;
    last.startUsec = usec(lastStart);
    last.running = true;
    const auto linux = journalOf(buildSystemLog({crashed, next, last}, "PC", usFormatter()));

    // The same boots as Windows logs them.
    const auto [time, date] = unexpectedShutdownTexts(c.crash, usFormats());
    const struct {
      std::uint32_t id;
      std::int64_t at;
    } windowsOrder[] = {{kEventOsVersionAtBoot, c.crashedStart},
                        {kEventUnexpectedShutdown, c.nextStart},
                        {kEventOsVersionAtBoot, c.nextStart},
                        {kEventLogStopped, c.nextStart + 3600},
                        {kEventOsVersionAtBoot, lastStart}};
    auto windows = std::make_shared<RecordList>(1);
    std::uint32_t number = 1;
    for (const auto& r : windowsOrder) {
      EventLogRecordFields f;
      f.recordNumber = number++;
      f.timeGenerated = f.timeWritten = static_cast<std::uint32_t>(r.at);
      f.eventId = r.id;
      f.sourceName = kSourceEventLog;
      f.computerName = "PC";
      if (r.id == kEventUnexpectedShutdown)
        f.strings = {time, date};
      windows->append(buildEventLogRecord(f));
    }
    EXPECT_EQ(linux, journalOf(windows));
    ASSERT_GE(linux.size(), 2u);
    EXPECT_EQ(linux[1].substr(linux[1].find('|')),
              std::string("|Unexpected shutdown|") + c.crashedDay);
  }
}

TEST_F(JournalHistory, ReadsBootTimeFromTheFirstEntryAndTheCrashTimeFromTheLast) {
  ASSERT_TRUE(fourBoots().write(dir_.path() / "system.journal"));
  const auto boots = readJournalDirectory(dir_.path().string());
  ASSERT_TRUE(boots.has_value());
  ASSERT_EQ(boots->size(), 4u);
  const BootHistory& b = (*boots)[1];
  EXPECT_EQ(b.bootId, kBootB);
  EXPECT_EQ(b.startUsec, usec(utcSeconds(2024, 1, 31, 9, 0, 0)) + 250'000);
  EXPECT_EQ(b.lastSignUsec, usec(utcSeconds(2024, 2, 1, 0, 30, 12)) + 900'000);
  EXPECT_FALSE(b.shutdownUsec.has_value());
  // A boot whose monotonic clock stood still during a sleep still starts when
  // its kernel did: the boot time comes from its first entry.
  EXPECT_EQ((*boots)[2].startUsec, usec(utcSeconds(2024, 2, 1, 8, 15, 0)));
  EXPECT_EQ((*boots)[2].transitions.size(), 2u);
  EXPECT_FALSE((*boots)[3].shutdownUsec.has_value());
}

// A machine without a clock of its own: each boot starts at a made-up time
// (23:59:55 the day before) and sets its clock when the network answers. The
// second boot sleeps before that. A third boot, of a machine with a good clock,
// notes a clock change while it sleeps, as the kernel's clock catches up, and a
// small one after it resumes, which leaves the times before the sleep alone.
TEST_F(JournalHistory, BootsThatSetTheirClockLateKeepTheirTrueTimesAndOrder) {
  TimeZoneGuard utc("UTC");
  using testing::JournalExport;
  JournalExport j;
  const std::int64_t firstStart = utcSeconds(2024, 3, 4, 22, 10, 0);
  j.clockOff(usec(utcSeconds(2024, 3, 3, 23, 59, 55) - firstStart));
  j.boot(kBootA, usec(firstStart), "pi", "6.6.20+rpt-rpi-v8");
  j.message(usec(firstStart + 20), "Started ssh.service.");
  j.clockChanged(usec(firstStart + 40));
  j.message(usec(firstStart + 60), "Started session 1 of user pi.");
  j.shutdownStarted(usec(utcSeconds(2024, 3, 5, 4, 4, 20)));
  j.journalStopped(usec(utcSeconds(2024, 3, 5, 4, 4, 26)));

  const std::int64_t secondStart = utcSeconds(2024, 3, 5, 4, 5, 0);
  j.clockOff(usec(utcSeconds(2024, 3, 4, 23, 59, 55) - secondStart));
  j.boot(kBootB, usec(secondStart), "pi", "6.6.20+rpt-rpi-v8");
  j.sleep(usec(utcSeconds(2024, 3, 5, 4, 10, 0)), "suspend");
  const std::int64_t away = usec(600);
  j.resume(usec(utcSeconds(2024, 3, 5, 4, 20, 0)), away);
  j.message(usec(utcSeconds(2024, 3, 5, 4, 20, 30)), "wlan0: associated", away);
  j.clockChanged(usec(utcSeconds(2024, 3, 5, 4, 25, 25)), away);
  j.message(usec(utcSeconds(2024, 3, 5, 6, 0, 0)), "last words", away);

  const std::int64_t thirdStart = utcSeconds(2024, 3, 6, 8, 0, 0);
  j.boot(kBootC, usec(thirdStart), "laptop", "6.1.0-18-amd64");
  j.sleep(usec(utcSeconds(2024, 3, 6, 12, 0, 0)), "suspend");
  const std::int64_t lunch = usec(3600);
  j.clockChanged(usec(utcSeconds(2024, 3, 6, 13, 0, 1)), lunch);
  // Its clock lost three seconds while it slept, mended a little later.
  j.clockOff(usec(-3));
  j.resume(usec(utcSeconds(2024, 3, 6, 13, 0, 2)), lunch);
  j.clockChanged(usec(utcSeconds(2024, 3, 6, 13, 5, 0)), lunch);
  j.shutdownStarted(usec(utcSeconds(2024, 3, 6, 17, 0, 0)), lunch);
  j.journalStopped(usec(utcSeconds(2024, 3, 6, 17, 0, 5)), lunch);
  ASSERT_TRUE(j.write(dir_.path() / "system.journal"));

  LinuxEventLogService service(LinuxEventLogService::Origin::JournalDirectory,
                               dir_.path().string());
  service.setShutdownTextFormatter(usFormatter());
  const std::vector<Served> expected = {
      {6009, "EventLog", firstStart, "6.6.20+rpt-rpi-v8", "pi"},
      {6006, "EventLog", utcSeconds(2024, 3, 5, 4, 4, 26), "", "pi"},
      {6009, "EventLog", secondStart, "6.6.20+rpt-rpi-v8", "pi"},
      {42, "Microsoft-Windows-Kernel-Power", utcSeconds(2024, 3, 5, 4, 10, 0), "suspend", "pi"},
      {1, "Microsoft-Windows-Kernel-General", utcSeconds(2024, 3, 5, 4, 20, 0), "", "pi"},
      // The second boot left no word of its end: it ended unexpectedly at its
      // last entry, written with the clock set right.
      {6008, "EventLog", thirdStart - 1, "6:00:00 AM\r3/5/2024", "laptop", etError},
      {6009, "EventLog", thirdStart, "6.1.0-18-amd64", "laptop"},
      {42, "Microsoft-Windows-Kernel-Power", utcSeconds(2024, 3, 6, 12, 0, 0), "suspend", "laptop"},
      {1, "Microsoft-Windows-Kernel-General", utcSeconds(2024, 3, 6, 13, 0, 2), "", "laptop"},
      {6006, "EventLog", utcSeconds(2024, 3, 6, 17, 0, 5), "", "laptop"},
  };
  EXPECT_EQ(readThroughReader(service), expected);

  const auto boots = readJournalDirectory(dir_.path().string());
  ASSERT_TRUE(boots.has_value());
  ASSERT_EQ(boots->size(), 3u);
  EXPECT_EQ((*boots)[0].bootId, kBootA);
  EXPECT_EQ((*boots)[1].bootId, kBootB);
  EXPECT_EQ((*boots)[1].startUsec, usec(secondStart));
  EXPECT_EQ((*boots)[1].lastSignUsec, usec(utcSeconds(2024, 3, 5, 6, 0, 0)));
}

// A boot whose clock is never set right (the network never answered) carries
// times from before the previous boot's end. It stays where the journal wrote
// it, after that boot, with the times within it as they passed.
TEST_F(JournalHistory, ABootThatNeverSetsItsClockStaysAfterTheBootBefore) {
  TimeZoneGuard utc("UTC");
  using testing::JournalExport;
  JournalExport j;
  const std::int64_t firstStart = utcSeconds(2024, 3, 4, 8, 0, 0);
  j.boot(kBootA, usec(firstStart), "pi", "6.6.20");
  j.journalStopped(usec(utcSeconds(2024, 3, 4, 18, 0, 0)));

  // Started at 19:00 with the clock at 12:00 and crashed two hours later.
  const std::int64_t secondStart = utcSeconds(2024, 3, 4, 19, 0, 0);
  j.clockOff(usec(utcSeconds(2024, 3, 4, 12, 0, 0) - secondStart));
  j.boot(kBootB, usec(secondStart), "pi", "6.6.20");
  j.message(usec(secondStart + 7200), "last words");

  const std::int64_t thirdStart = utcSeconds(2024, 3, 5, 8, 0, 0);
  j.clockOff(0);
  j.boot(kBootC, usec(thirdStart), "pi", "6.6.20");
  ASSERT_TRUE(j.write(dir_.path() / "system.journal"));

  const auto boots = readJournalDirectory(dir_.path().string());
  ASSERT_TRUE(boots.has_value());
  ASSERT_EQ(boots->size(), 3u);
  EXPECT_EQ((*boots)[0].bootId, kBootA);
  EXPECT_EQ((*boots)[1].bootId, kBootB);
  EXPECT_EQ((*boots)[2].bootId, kBootC);
  const std::int64_t firstEnd = usec(utcSeconds(2024, 3, 4, 18, 0, 0));
  EXPECT_EQ((*boots)[1].startUsec, firstEnd);
  EXPECT_EQ((*boots)[1].lastSignUsec, firstEnd + usec(7200));
  EXPECT_EQ((*boots)[2].startUsec, usec(thirdStart));
}

TEST_F(JournalHistory, WritesTheCrashTimeInTheUsersLocalTime) {
  TimeZoneGuard berlin("Europe/Berlin");
  ASSERT_TRUE(fourBoots().write(dir_.path() / "system.journal"));
  LinuxEventLogService service(LinuxEventLogService::Origin::JournalDirectory,
                               dir_.path().string());
  LocaleFormats german = usFormats();
  german.shortDate = "dd.MM.yyyy";
  german.longTime = "HH:mm:ss";
  service.setShutdownTextFormatter(
      [german](std::int64_t s) { return unexpectedShutdownTexts(s, german); });
  for (const Served& s : readThroughReader(service)) {
    if (s.eventId == 6008) {
      EXPECT_EQ(s.description, "01:30:12\r01.02.2024");
    }
  }
}

TEST_F(JournalHistory, MissingDirectoryFailsToOpenAndEmptyDirectoryIsAnEmptyLog) {
  LinuxEventLogService missing(LinuxEventLogService::Origin::JournalDirectory,
                               (dir_.path() / "absent").string());
  std::uint32_t error = 0;
  EXPECT_EQ(missing.open("", "System", &error), nullptr);
  EXPECT_EQ(error, kErrorFileNotFound);

  LinuxEventLogService empty(LinuxEventLogService::Origin::JournalDirectory, dir_.path().string());
  auto log = empty.open("", "System", &error);
  ASSERT_NE(log, nullptr);
  std::uint32_t count = 99;
  EXPECT_TRUE(log->numberOfRecords(count));
  EXPECT_EQ(count, 0u);
}

TEST(LinuxEventLog, OpensApplicationAndSecurityEmptyAndNoRemoteMachine) {
  LinuxEventLogService service;
  for (const char* name : {"Application", "Security", "Nonexistent"}) {
    std::uint32_t error = 0;
    auto log = service.open("", name, &error);
    ASSERT_NE(log, nullptr) << name;
    std::uint32_t count = 99;
    log->numberOfRecords(count);
    EXPECT_EQ(count, 0u) << name;
    std::array<std::byte, 64> buffer{};
    EXPECT_EQ(log->read(kSeekRead | kBackwardsRead, 1, buffer).error, kErrorInvalidParameter);
    EXPECT_EQ(log->read(kSequentialRead | kBackwardsRead, 0, buffer).error, kErrorHandleEof);
  }
  std::uint32_t error = 0;
  EXPECT_EQ(service.open("\\\\far-away", "System", &error), nullptr);
  EXPECT_EQ(error, kRpcServerUnavailable);
  LinuxEventLogService files(LinuxEventLogService::Origin::WtmpFile, "/nonexistent/wtmp");
  EXPECT_EQ(files.open("other", "System", &error), nullptr);
  EXPECT_EQ(error, kRpcServerUnavailable);
}

TEST(LinuxEventLog, ThisMachineEndsWithTheRunningBootAtTheKernelsBootTime) {
  LinuxEventLogService service;
  const BootHistory kernel = currentKernelBoot();
  const auto records = service.systemRecords();
  ASSERT_NE(records, nullptr);
  ASSERT_GT(records->count(), 0u);
  // The newest start record is this boot's, and nothing says it has ended.
  std::optional<std::size_t> lastStart;
  for (std::size_t i = 0; i < records->count(); ++i) {
    if (u32At(records->at(i), 20) == kEventOsVersionAtBoot)
      lastStart = i;
  }
  ASSERT_TRUE(lastStart.has_value());
  const auto started = static_cast<std::int64_t>(u32At(records->at(*lastStart), 12));
  EXPECT_NEAR(static_cast<double>(started), static_cast<double>(kernel.startUsec / 1'000'000), 2.0);
  for (std::size_t i = *lastStart + 1; i < records->count(); ++i) {
    const std::uint32_t id = u32At(records->at(i), 20);
    EXPECT_NE(id, kEventLogStopped);
    EXPECT_NE(id, kEventUnexpectedShutdown);
  }
}

TEST(LinuxHistory, TheRunningBootIsMatchedByIdOrByTimeElseAdded) {
  BootHistory current;
  current.bootId = "ffffffffffffffffffffffffffffffff";
  current.startUsec = usec(1'000'000);
  current.kernelRelease = "6.9.0";
  current.running = true;

  const auto make = [](std::string id, std::int64_t start, bool shut) {
    BootHistory b;
    b.bootId = std::move(id);
    b.startUsec = start;
    b.lastSignUsec = start + usec(100);
    if (shut)
      b.shutdownUsec = b.lastSignUsec;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<BootHistory> boots;
    std::size_t size;
    std::optional<std::size_t> running;
  };
  const Case cases[] = {
      {"same boot ID",
       {make("", usec(500'000), true), make(current.bootId, usec(1'000'000), true)},
       2,
       1},
      {"wtmp boot written after the kernel started",
       {make("", usec(500'000), true), make("", usec(1'000'001), false)},
       2,
       1},
      {"no source has it", {make("", usec(500'000), true)}, 2, 1},
      {"journal boot of another ID", {make("0123", usec(1'000'000), false)}, 2, 1},
      {"nothing at all", {}, 1, 0},
  };
  for (const Case& c : cases) {
    auto boots = c.boots;
    addCurrentBoot(boots, current);
    ASSERT_EQ(boots.size(), c.size) << c.what;
    for (std::size_t i = 0; i < boots.size(); ++i) {
      EXPECT_EQ(boots[i].running, c.running == i) << c.what << " " << i;
    }
    const BootHistory& running = boots[*c.running];
    EXPECT_FALSE(running.shutdownUsec.has_value()) << c.what;
    EXPECT_EQ(running.kernelRelease, "6.9.0") << c.what;
  }
}

// wtmp files written with the C library.
// updwtmpx appends to an existing file only.
void appendWtmp(const std::string& path, const utmpx& entry) {
  std::ofstream(path, std::ios::app).close();
  updwtmpx(path.c_str(), &entry);
}

class WtmpHistory : public ::testing::Test {
 protected:
  void add(short type, const char* user, std::int64_t seconds, const char* host = "") {
    utmpx entry{};
    entry.ut_type = type;
    std::strncpy(entry.ut_user, user, sizeof entry.ut_user - 1);
    std::strncpy(entry.ut_line, type == BOOT_TIME ? "~" : "pts/0", sizeof entry.ut_line - 1);
    std::strncpy(entry.ut_host, host, sizeof entry.ut_host - 1);
    entry.ut_tv.tv_sec = static_cast<std::int32_t>(seconds);
    appendWtmp(file(), entry);
  }
  std::string file() const { return (dir_.path() / "wtmp").string(); }
  testing::TempDir dir_;
};

TEST_F(WtmpHistory, MapsBootShutdownAndCrashRecords) {
  TimeZoneGuard utc("UTC");
  const std::int64_t t1 = utcSeconds(2023, 12, 31, 22, 0, 0);
  const std::int64_t t2 = utcSeconds(2024, 1, 1, 9, 0, 0);
  const std::int64_t t3 = utcSeconds(2024, 1, 2, 9, 0, 0);
  add(USER_PROCESS, "old", t1 - 500);  // belongs to a boot this file does not hold
  add(BOOT_TIME, "reboot", t1, "5.10.0-20-amd64");
  add(USER_PROCESS, "ann", t1 + 100);
  add(RUN_LVL, "shutdown", t1 + 7200);  // past midnight, into the new year
  add(DEAD_PROCESS, "", t1 + 7201);
  add(BOOT_TIME, "reboot", t2, "5.10.0-21-amd64");
  add(USER_PROCESS, "ann", t2 + 50);
  add(DEAD_PROCESS, "", t2 + 500);
  add(BOOT_TIME, "reboot", t3, "");

  LinuxEventLogService service(LinuxEventLogService::Origin::WtmpFile, file());
  service.setShutdownTextFormatter(usFormatter());
  const std::vector<Served> expected = {
      {6009, "EventLog", t1, "5.10.0-20-amd64", ""},
      {6006, "EventLog", t1 + 7200, "", ""},
      {6009, "EventLog", t2, "5.10.0-21-amd64", ""},
      {6008, "EventLog", t3 - 1, "9:08:20 AM\r1/1/2024", "", etError},
      {6009, "EventLog", t3, "", ""},
  };
  EXPECT_EQ(readThroughReader(service), expected);
}

TEST_F(WtmpHistory, NamesTheComputerFromTheRootTheFileLiesIn) {
  dir_.write("etc/hostname", "old-box\n");
  std::filesystem::create_directories(dir_.path() / "var/log");
  const std::string path = (dir_.path() / "var/log/wtmp").string();
  utmpx entry{};
  entry.ut_type = BOOT_TIME;
  std::strncpy(entry.ut_user, "reboot", sizeof entry.ut_user - 1);
  entry.ut_tv.tv_sec = 1'700'000'000;
  appendWtmp(path, entry);
  LinuxEventLogService service(LinuxEventLogService::Origin::WtmpFile, path);
  const auto served = readThroughReader(service);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].computer, "old-box");
}

TEST_F(WtmpHistory, EmptyFileIsAnEmptyLogAndMissingFileFailsToOpen) {
  dir_.write("wtmp", "");
  LinuxEventLogService empty(LinuxEventLogService::Origin::WtmpFile, file());
  EXPECT_TRUE(readThroughReader(empty).empty());
  std::uint32_t error = 0;
  LinuxEventLogService missing(LinuxEventLogService::Origin::WtmpFile, file() + ".absent");
  EXPECT_EQ(missing.open("", "System", &error), nullptr);
  EXPECT_EQ(error, kErrorFileNotFound);
}

// A wtmp file whose last record is cut short, as when the machine stopped while
// writing it, gives the journal of its whole records and says the tail was cut.
// The sizes are those of real files: 10,240 bytes (26 records and 256 bytes of
// a 27th) and 1,537 bytes (4 records and a byte of a 5th).
TEST_F(WtmpHistory, ACutLastRecordGivesTheWholeRecordsAndANote) {
  TimeZoneGuard utc("UTC");
  ASSERT_EQ(sizeof(utmpx), 384u);
  const std::int64_t day = utcSeconds(2024, 1, 1, 8, 0, 0);
  // Boots of a day each: a boot, a login, a shutdown; the last boot crashed.
  for (int i = 0; i < 9; ++i) {
    add(BOOT_TIME, "reboot", day + i * 86400, "6.1.0-18-amd64");
    add(USER_PROCESS, "ann", day + i * 86400 + 60);
    add(RUN_LVL, "shutdown", day + i * 86400 + 8 * 3600);
  }
  const auto whole = std::filesystem::file_size(file());
  ASSERT_EQ(whole, 27u * 384u);
  std::ifstream in(file(), std::ios::binary);
  std::string bytes(whole, '\0');
  ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));

  for (const std::size_t size : {std::size_t{10'240}, std::size_t{1'537}}) {
    SCOPED_TRACE(size);
    const std::size_t records = size / 384;
    dir_.write("cut", bytes.substr(0, size));
    dir_.write("whole", bytes.substr(0, records * 384));
    const OpenedHistory cut = openWtmpFileHistory(dir_.file("cut"));
    ASSERT_NE(cut.service, nullptr) << cut.message;
    const OpenedHistory wholeRecords = openWtmpFileHistory(dir_.file("whole"));
    ASSERT_NE(wholeRecords.service, nullptr);
    const auto served = readThroughReader(*cut.service);
    EXPECT_EQ(served, readThroughReader(*wholeRecords.service));
    // A start and a shutdown for every whole boot; the start alone for the last.
    EXPECT_EQ(served.size(), records / 3 * 2 + (records % 3 != 0 ? 1 : 0));

    const auto notes = cut.service->notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].brief, "wtmp cut short");
    EXPECT_NE(notes[0].text.find(dir_.file("cut") + ": its last record is cut short (" +
                                 std::to_string(size % 384) + " of 384 bytes)"),
              std::string::npos)
        << notes[0].text;
    EXPECT_NE(notes[0].text.find("the " + std::to_string(records) + " whole records"),
              std::string::npos)
        << notes[0].text;
    EXPECT_TRUE(wholeRecords.service->notes().empty());
  }

  // Less than one record: read (as holding nothing but the cut) when its bytes
  // begin as a wtmp record does, else refused.
  struct Short {
    const char* what;
    std::string bytes;
    bool read;
  };
  const Short shorts[] = {
      {"the start of a boot record", bytes.substr(0, 100), true},
      {"the type of a record and its padding", bytes.substr(0, 4), true},
      {"less than the type", bytes.substr(0, 3), false},
      {"text", std::string(200, 'x'), false},
      {"a record type with text after it", bytes.substr(0, 8) + "\x01\x02 tty", false},
  };
  for (const Short& s : shorts) {
    dir_.write("short", s.bytes);
    const OpenedHistory opened = openWtmpFileHistory(dir_.file("short"));
    EXPECT_EQ(opened.service != nullptr, s.read) << s.what;
    if (opened.service) {
      EXPECT_TRUE(readThroughReader(*opened.service).empty()) << s.what;
      const auto notes = opened.service->notes();
      ASSERT_EQ(notes.size(), 1u) << s.what;
      EXPECT_TRUE(notes[0].text.ends_with("; no whole record comes before it.")) << notes[0].text;
    } else {
      EXPECT_EQ(opened.error, HistoryFileError::kUnknownFormat) << s.what;
      EXPECT_EQ(opened.message, dir_.file("short") + ": is no wtmp file") << s.what;
    }
  }
}

// This machine, seen through the root of a copy of its file system.
class MachineRootHistory : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.path() / "var/log"); }
  void addWtmpBoot(std::int64_t seconds, bool shutdown) {
    const std::string path = (root_.path() / "var/log/wtmp").string();
    utmpx entry{};
    entry.ut_type = BOOT_TIME;
    std::strncpy(entry.ut_user, "reboot", sizeof entry.ut_user - 1);
    entry.ut_tv.tv_sec = static_cast<std::int32_t>(seconds);
    appendWtmp(path, entry);
    if (shutdown) {
      entry.ut_type = RUN_LVL;
      std::strncpy(entry.ut_user, "shutdown", sizeof entry.ut_user - 1);
      entry.ut_tv.tv_sec = static_cast<std::int32_t>(seconds + 3600);
      appendWtmp(path, entry);
    }
  }
  std::vector<std::uint32_t> servedIds(LinuxEventLogService& service) {
    const auto records = service.systemRecords();
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; records && i < records->count(); ++i)
      ids.push_back(u32At(records->at(i), 20) & 0xFFFF);
    return ids;
  }
  testing::TempDir root_;
};

// A machine that keeps its journal in memory only and has an empty wtmp knows
// its running boot alone, and says so and how to keep the history.
TEST_F(MachineRootHistory, OnlyTheRunningBootIsNotedWhereTheJournalIsNotKept) {
  struct Case {
    const char* what;
    bool journalDirectory;
    const char* configuration;  // etc/systemd/journald.conf, when set
    bool noted;
  };
  const Case cases[] = {
      {"no /var/log/journal", false, nullptr, true},
      {"/var/log/journal, Storage=auto", true, nullptr, false},
      {"/var/log/journal, but Storage=volatile", true, "[Journal]\nStorage=volatile\n", true},
      {"no /var/log/journal, but Storage=persistent", false, "[Journal]\nStorage=persistent\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_.path() / "var/log/journal");
    std::filesystem::remove_all(root_.path() / "etc");
    root_.write("var/log/wtmp", "");
    if (c.journalDirectory)
      std::filesystem::create_directories(root_.path() / "var/log/journal");
    if (c.configuration)
      root_.write("etc/systemd/journald.conf", c.configuration);
    LinuxEventLogService service(LinuxEventLogService::Origin::ThisMachine, root_.path().string());
    EXPECT_EQ(servedIds(service), std::vector<std::uint32_t>{kEventOsVersionAtBoot & 0xFFFF});
    const auto notes = service.notes();
    ASSERT_EQ(notes.size(), c.noted ? 1u : 0u);
    if (c.noted) {
      EXPECT_EQ(notes[0].brief, "Only the running boot is known");
      EXPECT_NE(notes[0].text.find("Storage=persistent"), std::string::npos);
      EXPECT_NE(notes[0].text.find("/var/log/journal"), std::string::npos);
    }
  }
}

// A journal in memory holds the running boot only; the boots before it are
// those wtmp knows, and nothing is noted.
TEST_F(MachineRootHistory, AJournalInMemoryLeavesTheEarlierBootsToWtmp) {
  if (access(testing::kJournalRemote, X_OK) != 0)
    GTEST_SKIP() << "systemd-journal-remote is not installed (scripts/deps.sh test)";
  const BootHistory kernel = currentKernelBoot();
  ASSERT_FALSE(kernel.bootId.empty());
  JournalExport j;
  j.boot(kernel.bootId, kernel.startUsec, "pi", "6.6.20");
  j.message(kernel.startUsec + usec(30), "Started ssh.service.");
  std::filesystem::create_directories(root_.path() /
                                      "run/log/journal/0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(
      j.write(root_.path() / "run/log/journal/0123456789abcdef0123456789abcdef/system.journal"));
  root_.write("var/log/wtmp", "");

  LinuxEventLogService journalOnly(LinuxEventLogService::Origin::ThisMachine,
                                   root_.path().string());
  const auto boots = journalOnly.readHistory();
  ASSERT_TRUE(boots.has_value());
  ASSERT_EQ(boots->size(), 1u);
  EXPECT_EQ((*boots)[0].bootId, kernel.bootId);
  EXPECT_EQ((*boots)[0].hostName, "pi");
  EXPECT_EQ(servedIds(journalOnly).size(), 1u);
  EXPECT_EQ(journalOnly.notes().size(), 1u);

  const std::int64_t before = kernel.startUsec / 1'000'000 - 5 * 86400;
  addWtmpBoot(before, true);
  addWtmpBoot(before + 86400, false);
  LinuxEventLogService withWtmp(LinuxEventLogService::Origin::ThisMachine, root_.path().string());
  const std::vector<std::uint32_t> expected = {
      kEventOsVersionAtBoot & 0xFFFF, kEventLogStopped & 0xFFFF, kEventOsVersionAtBoot & 0xFFFF,
      kEventUnexpectedShutdown & 0xFFFF, kEventOsVersionAtBoot & 0xFFFF};
  EXPECT_EQ(servedIds(withWtmp), expected);
  EXPECT_TRUE(withWtmp.notes().empty());
}

}  // namespace
}  // namespace tallyvane::platform
