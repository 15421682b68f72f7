// tallyvane-report on exported modern logs: .evtx files, found by their
// extension or their signature, and folders of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli/Report.h"
#include "formats/evtx/EvtxEventLogService.h"
#include "support/EvtxFileBuilder.h"
#include "support/JournalDoubles.h"
#include "support/LocaleSettings.h"

namespace tallyvane {
namespace {

namespace fs = std::filesystem;

std::string fixture(const char* name) {
  return std::string(TALLYVANE_SHARED_FIXTURES) + "/evtx/" + name;
}

class EvtxReport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::evtxReadingAvailable())
      GTEST_SKIP() << "this build reads no .evtx files";
    env.services.timeZone = &utc;
    env.services.clock = &clock;
    clock.now = {2026, 1, 4, 1, 12, 0, 0, 0};  // after every record of the files
    dir = fs::path(TALLYVANE_BINARY_DIR) / "test-tmp" /
          (std::string("cli-evtx.") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int run(const std::vector<std::string>& args) {
    out.str({});
    err.str({});
    return report::runReport(args, out, err, env, testing::usEnglishSettings(), false);
  }
  fs::path write(const std::string& name, std::string_view bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  }
  bool haveFixtures() const {
    return fs::exists(fixture("tsevtx_System.evtx")) && fs::exists(fixture("etwtool_System.evtx"));
  }

  testing::FixedOffsetZone utc{0};
  testing::FixedClock clock;
  sources::SourceEnvironment env;
  std::ostringstream out, err;
  fs::path dir;
};

TEST_F(EvtxReport, PrintsTheStartsAndCleanShutdownsOfAnExportedSystemLog) {
  if (!haveFixtures())
    GTEST_SKIP() << "no .evtx fixtures";
  ASSERT_EQ(run({fixture("tsevtx_System.evtx")}), 0) << err.str();
  EXPECT_EQ(out.str(),
            "Timestamp                      Event                               Spent time\n"
            "Monday, 6/2/2025 4:46:30 PM    The operating system started\n"
            "Monday, 6/2/2025 4:46:34 PM    The operating system was shut down\n"
            "Monday, 6/2/2025 4:46:49 PM    The operating system started\n"
            "Monday, 6/2/2025 4:47:52 PM    The operating system was shut down\n"
            "Monday, 6/2/2025 4:48:01 PM    The operating system started            0h 01m\n"
            "-----------------------------------------------------------------------------\n"
            "Tuesday, 6/3/2025 12:42:34 AM  The operating system started\n"
            "Tuesday, 6/3/2025 12:43:41 AM  The operating system was shut down\n"
            "\n"
            "Month  Spent time  Spent working days\n"
            "\n"
            "Current uptime: not applicable (log of another machine)\n"
            "Total spent time: 0h 01m\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(EvtxReport, RecognisesAnEvtxFileByItsSignatureAndReadsAFolderOfLogs) {
  if (!haveFixtures())
    GTEST_SKIP() << "no .evtx fixtures";
  fs::copy_file(fixture("etwtool_System.evtx"), dir / "exported.log");
  // The copy keeps the fixture's read-only mode, which Windows will not delete.
  fs::permissions(dir / "exported.log", fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(run({(dir / "exported.log").string()}), 0) << err.str();
  EXPECT_NE(out.str().find("The system entered sleep"), std::string::npos);
  EXPECT_NE(out.str().find("The system has resumed from sleep"), std::string::npos);

  // A folder as winevt\Logs: its System log, and a word on the file that
  // could not be read.
  fs::remove(dir / "exported.log");
  fs::copy_file(fixture("tsevtx_System.evtx"), dir / "System.evtx");
  fs::permissions(dir / "System.evtx", fs::perms::owner_write, fs::perm_options::add);
  write("Application.evtx", "not a log at all");
  ASSERT_EQ(run({dir.string()}), 0) << err.str();
  EXPECT_NE(out.str().find("Tuesday, 6/3/2025 12:43:41 AM  The operating system was shut down"),
            std::string::npos);
  EXPECT_EQ(err.str(), "tallyvane-report: " + (dir / "Application.evtx").string() +
                           ": not an .evtx file (no ElfFile signature)\n");
}

TEST_F(EvtxReport, DamagedFilesGiveAMessageAndTheRecordsThatCouldBeRead) {
  if (!haveFixtures())
    GTEST_SKIP() << "no .evtx fixtures";
  std::string whole(fs::file_size(fixture("tsevtx_System.evtx")), '\0');
  std::ifstream(fixture("tsevtx_System.evtx"), std::ios::binary)
      .read(whole.data(), static_cast<std::streamsize>(whole.size()));
  const auto cut = write("cut.evtx", std::string_view(whole).substr(0, 4096 + 3 * 65536 + 100));
  ASSERT_EQ(run({cut.string()}), 0);
  EXPECT_NE(err.str().find(cut.string() + ": damaged .evtx file; "), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find(" records could be read"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("Total spent time"), std::string::npos);
}

// One event of a built System log; `data` become its <Data> elements.
testing::EvtxEventSpec systemEvent(std::uint64_t id, const std::string& provider,
                                   std::uint32_t eventId, const std::string& time,
                                   const std::vector<std::string>& data = {}) {
  const std::optional<std::uint32_t> qualifiers =
      provider == "EventLog" ? std::optional<std::uint32_t>(32768) : std::nullopt;
  return {id, 0, testing::evtxSystemEvent(provider, eventId, qualifiers, 4, time, id, data)};
}

// A time change as Windows writes it: NewTime and OldTime as FILETIME values
// (milliseconds since 1970 here), then the reason.
testing::EvtxEventSpec timeChange(std::uint64_t id, const std::string& time,
                                  std::uint64_t newUnixMs, std::uint64_t oldUnixMs) {
  testing::EvtxEventSpec e =
      systemEvent(id, "Microsoft-Windows-Kernel-General", 1, time, {"", "", "2"});
  const auto fileTime = [](std::uint64_t unixMs) {
    const std::uint64_t value = (unixMs + 11'644'473'600'000ULL) * 10'000;
    testing::EvtxValue v{0x11, {}};
    for (int i = 0; i < 8; ++i)
      v.bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    return v;
  };
  auto& data = e.event.children[1].children;
  const char* names[] = {"NewTime", "OldTime", "Reason"};
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i].attributes = {{"Name", names[i]}};
  data[0].text.reset();
  data[0].value = fileTime(newUnixMs);
  data[1].text.reset();
  data[1].value = fileTime(oldUnixMs);
  return e;
}

std::uint64_t unixMs(int y, int mo, int d, int h, int mi, int s, int ms) {
  return std::uint64_t{testing::unixTime(y, mo, d, h, mi, s)} * 1000 + static_cast<unsigned>(ms);
}

// .evtx files of today's machines: one that hibernates at night with fast
// startup (its clock stopped until corrected after the wake), and a laptop with
// Modern Standby. Each day's span ends when the machine went to sleep.
TEST_F(EvtxReport, DaysEndAtTheNightsSleepOnMachinesThatHibernateOrStandBy) {
  const std::string kernelPower = "Microsoft-Windows-Kernel-Power";
  struct Case {
    const char* what;
    std::vector<testing::EvtxEventSpec> events;
    std::vector<std::string> days;
  };
  const std::vector<Case> cases = {
      {"fast startup",
       {systemEvent(1, "EventLog", 6009, "2021-01-04T08:00:00.0Z", {"10.00.", "19045"}),
        systemEvent(2, kernelPower, 42, "2021-01-04T16:28:17.2Z", {"6", "6", "7", "0", "3"}),
        timeChange(3, "2021-01-04T16:28:19.5Z", unixMs(2021, 1, 4, 16, 28, 19, 500),
                   unixMs(2021, 1, 4, 16, 28, 18, 500)),
        systemEvent(4, kernelPower, 107, "2021-01-04T16:28:20.8Z", {"6"}),
        timeChange(5, "2021-01-05T01:08:41.5Z", unixMs(2021, 1, 5, 1, 8, 41, 500),
                   unixMs(2021, 1, 4, 16, 28, 20, 800)),
        systemEvent(6, "Microsoft-Windows-Kernel-Boot", 27, "2021-01-05T01:08:42.5Z", {"1"}),
        systemEvent(7, kernelPower, 42, "2021-01-05T17:00:00.0Z", {"6", "6", "7", "0", "3"})},
       {"day,\"Monday, 1/4/2021 8:00:00 AM\",The operating system started,,-3",
        "day,\"Monday, 1/4/2021 4:28:17 PM\",The system entered sleep,8h 28m,0", "day,,,,-2",
        "day,\"Tuesday, 1/5/2021 1:08:41 AM\",The system has resumed from sleep,,-3",
        "day,\"Tuesday, 1/5/2021 5:00:00 PM\",The system entered sleep,,0"}},
      {"Modern Standby",
       {systemEvent(1, "EventLog", 6009, "2021-01-11T08:00:00.0Z", {"10.00.", "22631"}),
        systemEvent(2, kernelPower, 506, "2021-01-11T18:00:00.0Z", {"7"}),
        systemEvent(3, kernelPower, 507, "2021-01-12T08:30:00.0Z", {"31"}),
        systemEvent(4, kernelPower, 506, "2021-01-12T17:00:00.0Z", {"7"}),
        systemEvent(5, kernelPower, 507, "2021-01-13T09:00:00.0Z", {"31"}),
        systemEvent(6, "EventLog", 6006, "2021-01-13T18:00:00.0Z")},
       {"day,\"Monday, 1/11/2021 8:00:00 AM\",The operating system started,,-3",
        "day,\"Monday, 1/11/2021 6:00:00 PM\",The system entered sleep,10h 00m,0", "day,,,,-2",
        "day,\"Tuesday, 1/12/2021 8:30:00 AM\",The system has resumed from sleep,,-3",
        "day,\"Tuesday, 1/12/2021 5:00:00 PM\",The system entered sleep,8h 30m,0", "day,,,,-2",
        "day,\"Wednesday, 1/13/2021 9:00:00 AM\",The system has resumed from sleep,,-3",
        "day,\"Wednesday, 1/13/2021 6:00:00 PM\",The operating system was shut down,,0"}},
  };
  for (const Case& c : cases) {
    testing::EvtxFileBuilder builder;
    builder.useTemplates();
    for (const auto& e : c.events)
      builder.add(e);
    const auto bytes = builder.build();
    const fs::path file = write(
        "System.evtx", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_EQ(run({"--csv", file.string()}), 0) << c.what << ": " << err.str();
    std::vector<std::string> days;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("day,", 0) == 0)
        days.push_back(line);
    }
    EXPECT_EQ(days, c.days) << c.what;
  }
}

TEST_F(EvtxReport, FilesAndFoldersWithoutAReadableLogGiveTheirExitCodes) {
  struct Case {
    std::string what;
    std::function<fs::path()> make;
    int exitCode;
    std::string message;  // the last line on standard error, after the path
  };
  const std::vector<Case> cases = {
      {"an .evtx file that is none", [&] { return write("x.evtx", "hello"); }, 5,
       ": not an .evtx file (no ElfFile signature)"},
      {"a folder whose only log is unreadable",
       [&] {
         fs::create_directories(dir / "logs");
         std::ofstream(dir / "logs" / "System.evtx") << "broken";
         return dir / "logs";
       },
       4, ": none of its 1 .evtx files can be read"},
      {"a folder of other files",
       [&] {
         fs::create_directories(dir / "other");
         std::ofstream(dir / "other" / "notes.txt") << "hi";
         return dir / "other";
       },
       4, ": is a directory, not a log file"},
  };
  for (const auto& c : cases) {
    const fs::path path = c.make();
    EXPECT_EQ(run({path.string()}), c.exitCode) << c.what;
    const std::string e = err.str();
    EXPECT_NE(e.find(path.string() + c.message + "\n"), std::string::npos) << c.what << ": " << e;
    EXPECT_EQ(out.str(), "") << c.what;
  }
}

}  // namespace
}  // namespace tallyvane
