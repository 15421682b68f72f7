#pragma once
// The journal written out for other programs and for people: an aligned text
// table, CSV and JSON with the row markers, and one self-contained HTML report
// with an SVG calendar heat map and month bars. The command-line tool and both
// windows write through these.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalBuilder.h"
#include "journal/JournalListModel.h"
#include "journal/UsageCalendar.h"

namespace tallyvane::report {

// A named fact written before the lists (for example the system's facts).
struct ReportFact {
  std::string name;
  std::string value;
};

// What was built: the two lists and the two status texts.
struct JournalReport {
  std::vector<JournalRow> days;
  std::vector<JournalRow> months;
  std::string uptime;
  std::string totalSpentTime;
  std::vector<ReportFact> facts;
  // The closed days in numbers and the day the heat map ends on (a zero year:
  // no heat map).
  std::vector<DayUsage> usage;
  CalendarDate calendarEnd;
  // Sentences about the journal as a whole (a log without a start or shutdown
  // record); written only where there are some.
  std::vector<std::string> notes;
};

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);
// A JSON string literal with its escapes.
std::string jsonString(const std::string& text);

void writeTable(const JournalReport& report, std::ostream& out);
void writeCsv(const JournalReport& report, std::ostream& out);
void writeJson(const JournalReport& report, std::ostream& out);
// One self-contained HTML page: the totals, the last twelve months as an SVG
// calendar heat map beside the hours per month as an SVG bar chart, both lists, and a style sheet
// that prints well. `source` names the machine or log in the heading.
void writeHtml(const JournalReport& report, const std::string& source, std::ostream& out);
// The minutes of a spent-time text as the journal writes it ("7h 44m", the
// part before any bracket); nothing when it is not one.
std::optional<long long> spentMinutes(std::string_view text);

}  // namespace tallyvane::report
