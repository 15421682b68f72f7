// Opening sources for every front-end: the failure each kind of bad path
// gives, and the session a log is read in (its services, whose journal it
// is, the progress of its reads).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "eventlog/Qzi_EventLog.h"
#include "formats/evt/EvtFileWriter.h"
#include "sources/JournalSession.h"
#include "sources/LogSources.h"
#include "support/SampleRecords.h"
#include "support/TempDir.h"

namespace tallyvane {
namespace {

using sources::SourceFailure;

void writeBytes(const std::string& path, const std::vector<std::byte>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(LogSources, EachKindOfBadPathGivesItsFailureAndNamesThePath) {
  testing::TempDir dir;
  dir.write("notes.txt", "not a log at all, just some text that is long enough to look at\n");
  dir.write("empty-folder/.keep", "");
  struct Case {
    std::string path;
    SourceFailure failure;
  };
  const std::vector<Case> cases = {
      {dir.file("absent.evtx"), SourceFailure::kNotFound},
      {dir.file("notes.txt"), SourceFailure::kUnknownFormat},
      {dir.file("empty-folder"), SourceFailure::kUnreadable},
  };
  for (const Case& c : cases) {
    const sources::OpenedLog log = sources::openLogFile(c.path);
    EXPECT_EQ(log.service, nullptr) << c.path;
    EXPECT_EQ(log.failure, c.failure) << c.path;
    EXPECT_NE(log.error.find(c.path), std::string::npos) << log.error;
  }
}

TEST(LogSources, AnyLogKeepsTheFirstErrorWhenNothingReadsThePath) {
  testing::TempDir dir;
  dir.write("notes.txt", "not a log at all, just some text that is long enough to look at\n");
  const sources::OpenedLog missing = sources::openAnyLog(dir.file("absent"));
  EXPECT_EQ(missing.failure, SourceFailure::kNotFound);
  const sources::OpenedLog text = sources::openAnyLog(dir.file("notes.txt"));
  EXPECT_EQ(text.service, nullptr);
  EXPECT_EQ(text.failure, SourceFailure::kUnknownFormat);
  EXPECT_NE(text.error.find(".evt"), std::string::npos) << text.error;

  writeBytes(dir.file("old.log"), platform::writeEvtFile(testing::sampleDay()));
  const sources::OpenedLog evt = sources::openAnyLog(dir.file("old.log"));
  ASSERT_NE(evt.service, nullptr) << evt.error;
  EXPECT_FALSE(evt.thisMachine);
  EXPECT_EQ(evt.description, dir.file("old.log"));
}

TEST(JournalSession, ReadsTheSourceWithProgressAndKnowsWhoseJournalItIs) {
  testing::TempDir dir;
  writeBytes(dir.file("system.evt"), platform::writeEvtFile(testing::sampleDay()));
  sources::OpenedLog opened = sources::openLogFile(dir.file("system.evt"));
  ASSERT_NE(opened.service, nullptr) << opened.error;
  const platform::EventLogService* raw = opened.service.get();

  std::vector<sources::ReadProgress> heard;
  const sources::SourceEnvironment machine;
  const sources::JournalSession session(
      std::move(opened), machine, [&](const sources::ReadProgress& read) { heard.push_back(read); });
  EXPECT_EQ(session.machine(), JournalMachine::kOtherMachine);
  EXPECT_EQ(&session.clock(), machine.services.clock);
  // The journal reads through the progress decorator, not the log itself.
  EXPECT_NE(session.services().eventLog, raw);
  EXPECT_EQ(session.services().registry, machine.services.registry);

  TEventLog reader(true, session.services());
  reader.SetSourceName("System");
  reader.RefreshData(true);
  const std::size_t records = testing::sampleDay().size();
  EXPECT_EQ(reader.RecordCount(), records);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front().done, 0u);
  EXPECT_EQ(heard.front().pass, 1);
  EXPECT_EQ(heard.back().done, records);
  EXPECT_EQ(heard.back().total, records);
  for (std::size_t i = 1; i < heard.size(); ++i) {
    EXPECT_GE(heard[i].pass, heard[i - 1].pass);
    if (heard[i].pass == heard[i - 1].pass) {
      EXPECT_GE(heard[i].done, heard[i - 1].done);
    }
  }

  // This machine's own log is its own journal, uptime and all.
  sources::OpenedLog own = sources::openThisMachine(machine);
  ASSERT_NE(own.service, nullptr);
  const sources::JournalSession ownSession(std::move(own), machine);
  EXPECT_EQ(ownSession.machine(), JournalMachine::kThisMachine);
  EXPECT_EQ(ownSession.services().eventLog, machine.services.eventLog);
}

}  // namespace
}  // namespace tallyvane
