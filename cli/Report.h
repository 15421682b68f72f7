#pragma once
// tallyvane-report: the usage journal of this machine or of a log file, built
// by the same journal builder as the window and printed as a text table, CSV
// or JSON.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/Expected.h"
#include "journal/JournalExport.h"
#include "sources/LogSources.h"
#include "cli/ExitCodes.h"
#include "cli/MessageReports.h"
#include "journal/JournalBuilder.h"
#include "journal/JournalListModel.h"
#include "present/FormatSettings.h"

namespace tallyvane::report {

enum class OutputFormat { kTable, kCsv, kJson, kHtml };

using FactProvider = std::function<std::vector<ReportFact>(const sources::SourceEnvironment&)>;

// What the command line asks for.
struct ReportRequest {
  OutputFormat format = OutputFormat::kTable;
  bool help = false;
  // Null: this machine's System log.
  sources::LogOpener source;
  std::string sourceName;  // the option or file that chose `source`, for messages
  std::vector<FactProvider> facts;
  // --records or --message-table instead of the journal.
  MessageListing messages;
};

// One command-line option. `apply` takes the option into the request, or says
// in a sentence why its argument is bad.
struct ReportOption {
  std::string_view name;      // "--csv"
  std::string_view argument;  // "" for none, else its placeholder ("DIR")
  std::string_view help;
  std::function<Expected<void>(ReportRequest&, const std::string& argument)> apply;
};
const std::vector<ReportOption>& reportOptions();

// Sets the request's log source; an error when one was chosen already.
Expected<void> chooseSource(ReportRequest& request, std::string name, sources::LogOpener opener);

// Parses the arguments (without the program name), or says why they are no
// valid command line.
Expected<ReportRequest> parseArguments(const std::vector<std::string>& args);

// The help text.
std::string usageText();

// Runs the tool and returns its exit code. `progress` turns on the progress
// line on `err` for long reads.
int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const sources::SourceEnvironment& env, const FormatSettings& settings,
              bool progress);

}  // namespace tallyvane::report
