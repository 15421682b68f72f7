// Optional libraries (libsystemd, ICU, hivex) loaded when a source first
// needs them: the loader itself, a program that starts without them, and what
// each source does when one cannot be loaded (TALLYVANE_DISABLE_LIBS, the
// loader's test hook, stands for a machine without it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "support/InstallationTree.h"
#include "support/TempDir.h"

namespace tallyvane {
namespace {

namespace fs = std::filesystem;

const std::string kReport = std::string(TALLYVANE_BINARY_DIR) + "/cli/tallyvane-report";
const std::string kSystemEvtx = std::string(TALLYVANE_SHARED_FIXTURES) + "/evtx/tsevtx_System.evtx";

struct ReportRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ReportRun runReport(const std::string& environment, const std::string& arguments) {
  const std::string command =
      environment + " LC_ALL=C TZ=UTC '" + kReport + "' " + arguments + " 2>&1";
  ReportRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, n);
  const int rc = pclose(pipe);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}

// The optional libraries the dynamic loader reports mapping (LD_DEBUG=files).
std::string optionalLibrariesLoaded(const std::string& output) {
  std::string found;
  std::size_t at = 0;
  while ((at = output.find("file=", at)) != std::string::npos) {
    at += 5;
    const std::string name = output.substr(at, output.find_first_of(" ;\n", at) - at);
    for (const char* prefix : {"libsystemd", "libicu", "libhivex"}) {
      if (name.starts_with(prefix) && found.find(name) == std::string::npos)
        found += name + " ";
    }
  }
  return found;
}

// The day rows of CSV output.
std::vector<std::string> dayRows(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("day,"))
      rows.push_back(line);
  }
  return rows;
}

TEST(DynamicLibrary, LoadsALibraryAndFindsItsFunctions) {
  platform::DynamicLibrary libc("libc.so.6", "c");
  ASSERT_TRUE(libc.load());
  EXPECT_EQ(libc.error(), "");
  EXPECT_NE(libc.function("getpid"), nullptr);
  // A function the library lacks (an older version) is missing on its own.
  EXPECT_EQ(libc.function("tallyvane_no_such_function"), nullptr);
  EXPECT_TRUE(libc.load());
}

TEST(DynamicLibrary, AMissingLibrarySaysItIsNotInstalled) {
  platform::DynamicLibrary missing("libtallyvane-missing.so.0", "missing");
  EXPECT_FALSE(missing.load());
  EXPECT_EQ(missing.error(), "libtallyvane-missing.so.0 is not installed");
  EXPECT_EQ(missing.function("getpid"), nullptr);
}

TEST(DynamicLibrary, AFileThatIsNoLibraryCannotBeLoadedAndSaysWhy) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "libnot-a-library.so.1";
  std::ofstream(file) << "not an ELF file\n";
  platform::DynamicLibrary library(file.c_str(), "not-a-library");
  EXPECT_FALSE(library.load());
  EXPECT_TRUE(library.error().starts_with(file.string() + " cannot be loaded ("))
      << library.error();
}

TEST(OptionalLibraries, ProgramStartsWithoutThem) {
  // --help, and a report on a log file: neither needs the journal, a hive or
  // a zone by name.
  for (const std::string& arguments : {std::string("--help"), "'" + kSystemEvtx + "' --csv"}) {
    SCOPED_TRACE(arguments);
    const ReportRun run = runReport("LD_DEBUG=files", arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(optionalLibrariesLoaded(run.output), "");
  }
}

TEST(OptionalLibraries, ThisMachineWithoutLibsystemdIsReadFromWtmp) {
  const ReportRun run = runReport("LD_DEBUG=files TALLYVANE_DISABLE_LIBS=systemd", "");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(optionalLibrariesLoaded(run.output), "");
  // The running boot at least, as when there is no journal.
  EXPECT_NE(run.output.find("The operating system started"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Current uptime: "), std::string::npos) << run.output;
}

TEST(OptionalLibraries, AJournalDirectoryWithoutLibsystemdIsAnErrorNotAnEmptyJournal) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "system.journal") << "the bytes are never looked at\n";
  const ReportRun run =
      runReport("TALLYVANE_DISABLE_LIBS=systemd", "--journal '" + dir.path().string() + "'");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find(dir.path().string() +
                            ": cannot be read (libsystemd.so.0 is not installed)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Total spent time"), std::string::npos) << run.output;
}

TEST(OptionalLibraries, AnInstallationWithoutHivexIsReadWithoutItsHives) {
  testing::TempDir dir;
  const fs::path config = dir.path() / "Windows" / "System32" / "config";
  fs::create_directories(config);
  fs::create_directories(dir.path() / "Windows" / "System32" / "winevt" / "Logs");
  fs::copy_file(kSystemEvtx, dir.path() / "Windows/System32/winevt/Logs/System.evtx");
  for (const char* hive : {"SYSTEM", "SOFTWARE"})
    std::ofstream(config / hive) << "the bytes are never looked at\n";

  const ReportRun run =
      runReport("TALLYVANE_DISABLE_LIBS=hivex", "--windows '" + dir.path().string() + "' --csv");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* hive : {"SYSTEM", "SOFTWARE"}) {
    const std::string warning = "tallyvane-report: " + (config / hive).string() +
                                ": cannot be read as the " + hive +
                                " hive (libhivex.so.0 is not installed); the facts it holds are "
                                "left out\n";
    EXPECT_NE(run.output.find(warning), std::string::npos) << run.output;
  }
  // The log itself is read as usual, in this machine's zone.
  const auto days = dayRows(run.output);
  EXPECT_FALSE(days.empty());
  EXPECT_EQ(days, dayRows(runReport("", "'" + kSystemEvtx + "' --csv").output));
}

TEST(OptionalLibraries, AnInstallationsZoneWithoutIcuFollowsItsStoredRules) {
  if (!testing::haveHivexregedit())
    GTEST_SKIP() << "hivexregedit (libwin-hivex-perl) is not installed";
  testing::TempDir dir;
  ASSERT_TRUE(testing::writeWindows7Tree(dir.path()));
  const std::string arguments = "--windows '" + dir.path().string() + "' --csv";

  const ReportRun withIcu = runReport("LD_DEBUG=files", arguments);
  ASSERT_EQ(withIcu.status, 0) << withIcu.output;
  // The hives and the zone are read through the libraries.
  const std::string loaded = optionalLibrariesLoaded(withIcu.output);
  EXPECT_NE(loaded.find("libhivex.so.0 "), std::string::npos) << loaded;
  EXPECT_NE(loaded.find("libicui18n.so."), std::string::npos) << loaded;

  const ReportRun run = runReport("LD_DEBUG=files TALLYVANE_DISABLE_LIBS=icu", arguments);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(optionalLibrariesLoaded(run.output), "libhivex.so.0 ");
  // The warning names the library that is missing, not a zone without an
  // IANA name.
  EXPECT_NE(run.output.find("tallyvane-report: the installation's time zone \"Pacific Standard "
                            "Time\" cannot be looked up by name (libicui18n.so."),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(" is not installed); local times follow the rules stored with it ("),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace tallyvane
