#include "cli/Report.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/SystemFacts.h"
#include "cli/TerminalProgress.h"
#include "eventlog/Qzi_EventLog.h"
#include "formats/pe/PortableMessageFiles.h"
#include "journal/JournalBuilder.h"
#include "journal/UsageCalendar.h"
#include "present/Orvex_Datetime.h"
#include "sources/JournalSession.h"

namespace tallyvane::report {

namespace {

Expected<void> setFormat(ReportRequest& request, OutputFormat format) {
  request.format = format;
  return {};
}

}  // namespace

int exitCodeFor(sources::SourceFailure failure) {
  switch (failure) {
    case sources::SourceFailure::kNotFound:
      return kExitFileNotFound;
    case sources::SourceFailure::kUnreadable:
      return kExitUnreadable;
    case sources::SourceFailure::kUnknownFormat:
      return kExitUnknownFormat;
    case sources::SourceFailure::kNone:
    case sources::SourceFailure::kNoLog:
      break;
  }
  return kExitBuildFailed;
}

const std::vector<ReportOption>& reportOptions() {
  static const std::vector<ReportOption> options = [] {
    std::vector<ReportOption> all = {
        {"--csv", "", "print comma-separated values with the row markers",
         [](ReportRequest& r, const std::string&) { return setFormat(r, OutputFormat::kCsv); }},
        {"--json", "", "print JSON with the row markers",
         [](ReportRequest& r, const std::string&) { return setFormat(r, OutputFormat::kJson); }},
        {"--html", "",
         "print a self-contained HTML report with charts of the hours per day and month",
         [](ReportRequest& r, const std::string&) { return setFormat(r, OutputFormat::kHtml); }},
        {"--journal", "DIR", "read another Linux machine's history from its journal directory",
         [](ReportRequest& r, const std::string& dir) {
           return chooseSource(r, "--journal " + dir, [dir](const sources::SourceEnvironment&) {
             return sources::openJournalDirectory(dir);
           });
         }},
        {"--wtmp", "FILE", "read another Linux machine's history from its wtmp file",
         [](ReportRequest& r, const std::string& file) {
           return chooseSource(r, "--wtmp " + file, [file](const sources::SourceEnvironment&) {
             return sources::openWtmpFile(file);
           });
         }},
        {"--windows", "DIR",
         "read the Windows installation whose drive root is DIR (its System log, shown in its "
         "time zone)",
         [](ReportRequest& r, const std::string& dir) {
           return chooseSource(r, "--windows " + dir, [dir](const sources::SourceEnvironment&) {
             return sources::openWindowsInstallation(dir);
           });
         }},
        {"--system", "",
         "print this system's facts (OS, user, machine, program version, session), or those of the "
         "Windows installation read",
         [](ReportRequest& r, const std::string&) {
           r.facts.push_back(systemFacts);
           return Expected<void>();
         }},
        {"--help", "", "show this help and exit",
         [](ReportRequest& r, const std::string&) {
           r.help = true;
           return Expected<void>();
         }},
    };
    for (ReportOption& o : messageOptions())
      all.insert(all.end() - 1, std::move(o));
    return all;
  }();
  return options;
}

Expected<void> chooseSource(ReportRequest& request, std::string name, sources::LogOpener opener) {
  if (request.source)
    return Error{"only one log can be read at a time (" + request.sourceName + " and " + name +
                 ")"};
  request.sourceName = std::move(name);
  request.source = std::move(opener);
  return {};
}

Expected<ReportRequest> parseArguments(const std::vector<std::string>& args) {
  ReportRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      std::string name = arg;
      std::optional<std::string> inlineValue;
      if (const std::size_t eq = arg.find('=');
          arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
      if (name == "-h")
        name = "--help";
      const auto& options = reportOptions();
      const auto it = std::find_if(options.begin(), options.end(),
                                   [&](const ReportOption& o) { return o.name == name; });
      if (it == options.end()) {
        return Error{"unknown option " + arg};
      }
      std::string value;
      if (!it->argument.empty()) {
        if (inlineValue) {
          value = *inlineValue;
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          return Error{"option " + name + " needs " + std::string(it->argument)};
        }
      } else if (inlineValue) {
        return Error{"option " + name + " takes no value"};
      }
      if (auto taken = it->apply(request, value); !taken)
        return taken.error();
      continue;
    }
    const std::string file = arg == "--" && i + 1 < args.size() ? args[++i] : arg;
    auto chosen = chooseSource(request, file, [file](const sources::SourceEnvironment&) {
      return sources::openLogFile(std::filesystem::path(file));
    });
    if (!chosen)
      return chosen.error();
  }
  return request;
}

std::string usageText() {
  std::string text =
      "Usage: tallyvane-report [OPTION]... [FILE]\n"
      "Print the usage journal: when the computer was in use, and for how long.\n"
      "\n"
      "Without FILE, the System event log of this machine is read (on Linux: its\n"
      "boots, shutdowns, crashes, sleeps and resumes from the systemd journal, else\n"
      "from wtmp, and the running boot from the kernel). With FILE, --journal or\n"
      "--wtmp, that log is read; the total then counts its closed days only and the\n"
      "uptime line says that this machine's uptime does not apply. FILE may also be\n"
      "a folder of exported logs (as winevt\\Logs), whose System log is read, or the\n"
      "root of a Windows installation (as --windows). A log without a start or\n"
      "shutdown record gives an empty journal and a note on standard error.\n"
      "\n"
      "Options:\n";
  for (const ReportOption& o : reportOptions()) {
    std::string left = "  " + std::string(o.name);
    if (!o.argument.empty())
      left += " " + std::string(o.argument);
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += left + std::string(o.help) + "\n";
  }
  text += "\nLog files:\n";
  for (const sources::FileLogFormat& f : sources::fileLogFormats()) {
    std::string left = "  " + std::string(f.extension);
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += left + std::string(f.description) + "\n";
  }
  text +=
      "\n"
      "Output: the day list (time stamp, event, spent time), the month list (month,\n"
      "spent time, spent working days of eight hours) and the two status lines.\n"
      "CSV and JSON carry each row's marker: 0 ordinary, -2 separator between days,\n"
      "-3 first start of a day, -4 unexpected shutdown.\n"
      "\n"
      "Exit status:\n"
      "  0  the journal was printed\n"
      "  1  the journal could not be built from the log\n"
      "  2  unknown option or bad arguments\n"
      "  3  the log file (or the installation's System log) does not exist\n"
      "  4  the log file (or every log of a folder) cannot be read\n"
      "  5  the file is no log of a known format\n";
  return text;
}

int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const sources::SourceEnvironment& env, const FormatSettings& settings,
              bool progress) {
  const Expected<ReportRequest> request = parseArguments(args);
  if (!request) {
    err << "tallyvane-report: " << request.error().message << "\nTry 'tallyvane-report --help'.\n";
    return kExitUsage;
  }
  if (request->help) {
    out << usageText();
    return kExitOk;
  }

  // The listings come as text, CSV or JSON; an HTML request gets the text.
  const ListingFormat listingFormat = request->format == OutputFormat::kCsv ? ListingFormat::kCsv
                                      : request->format == OutputFormat::kJson
                                          ? ListingFormat::kJson
                                          : ListingFormat::kTable;
  if (request->messages.kind == MessageListing::Kind::kMessageTable) {
    platform::PortableMessageFiles portable;
    platform::MessageFiles& files =
        env.services.messageFiles ? *env.services.messageFiles : portable;
    return writeMessageTable(request->messages, files, listingFormat, out, err);
  }
  sources::OpenedLog log = request->source ? request->source(env) : sources::openThisMachine(env);
  for (const std::string& warning : log.warnings)
    err << "tallyvane-report: " << warning << "\n";
  if (const std::string partial = sources::partialHistoryNote(log); !partial.empty())
    err << "tallyvane-report: " << partial << "\n";
  if (!log.service) {
    err << "tallyvane-report: " << log.error << "\n";
    return exitCodeFor(log.failure);
  }

  if (request->messages.kind == MessageListing::Kind::kRecords)
    return writeRecords(log, request->messages, env.services, listingFormat, out, err);

  std::unique_ptr<TerminalProgress> shown;
  sources::ReadProgressCallback callback;
  if (progress) {
    shown = std::make_unique<TerminalProgress>(err, log.description);
    callback = [&shown](const sources::ReadProgress& read) { shown->report(read); };
  }
  // A Windows installation brings its own registry, zone and facts.
  const std::string description = log.description;
  const sources::JournalSession session(std::move(log), env, std::move(callback));
  platform::SystemClock& clock = session.clock();

  JournalReport report;
  try {
    for (const FactProvider& provider : request->facts) {
      for (ReportFact& fact : provider(session.environment()))
        report.facts.push_back(std::move(fact));
    }
    TOrvex_EventLog eventLog(nullptr, session.services());
    VectorListModel days;
    VectorListModel months;
    TextOnlyJournalView view;
    RefreshJournal(eventLog, days, months, view, clock, settings, &report.usage, session.machine());
    report.calendarEnd = CalendarEnd(report.usage, DecodeDate(Now(clock)));
    if (shown)
      shown->finish();
    report.days = std::move(days.rows);
    report.months = std::move(months.rows);
    report.uptime = view.uptimeText;
    report.totalSpentTime = view.spentTimeText;
    if (report.days.empty())
      report.notes.push_back(sources::noJournalRecordsNote(session.opened()));
  } catch (const std::exception& e) {
    if (shown)
      shown->finish();
    err << "tallyvane-report: cannot build the journal from " << description << ": " << e.what()
        << "\n";
    return kExitBuildFailed;
  }
  // What the read found wanting in the history, such as a cut file or a
  // journal that keeps the running boot only.
  for (const platform::LogNote& note : session.opened().service->notes())
    err << "tallyvane-report: " << note.text << "\n";

  for (const std::string& note : report.notes)
    err << "tallyvane-report: " << note << "\n";

  switch (request->format) {
    case OutputFormat::kTable:
      writeTable(report, out);
      break;
    case OutputFormat::kCsv:
      writeCsv(report, out);
      break;
    case OutputFormat::kJson:
      writeJson(report, out);
      break;
    case OutputFormat::kHtml:
      writeHtml(report, description, out);
      break;
  }
  out.flush();
  if (!out) {
    err << "tallyvane-report: cannot write the output\n";
    return kExitBuildFailed;
  }
  return kExitOk;
}

}  // namespace tallyvane::report
