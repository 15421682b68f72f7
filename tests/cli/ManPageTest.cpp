// The manual page of tallyvane-report and its --help name the same options,
// each with the same argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli/Report.h"

namespace tallyvane::report {
namespace {

// Option name to its argument ("" for none).
using OptionList = std::map<std::string, std::string>;

// The options of the help text: the lines of its "Options:" part, as
// "  --name ARG   what it does".
OptionList helpOptions() {
  OptionList options;
  std::istringstream lines(usageText());
  std::string line;
  bool inOptions = false;
  while (std::getline(lines, line)) {
    if (line == "Options:") {
      inOptions = true;
      continue;
    }
    if (!inOptions)
      continue;
    if (line.empty())
      break;
    std::istringstream words(line);
    std::string name, argument;
    words >> name >> argument;
    // The argument is a placeholder in capitals; anything else begins the
    // option's description.
    const bool isArgument =
        !argument.empty() &&
        argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    options[name] = isArgument ? argument : "";
  }
  return options;
}

// A roff text with its escapes and font changes taken out: "\-\-journal" is
// "--journal", "\fIDIR\fR" is "DIR".
std::string plain(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      if (text[i] != '"')
        out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'f' && i + 1 < text.size())
      ++i;  // a font change: \fB, \fI, \fR
    else
      out += next;
  }
  return out;
}

// The options of the manual page: the tag line after each .TP of the OPTIONS
// section (".B \-\-csv", ".BI \-\-journal " DIR"", ".BR \-h ", " \-\-help").
OptionList manPageOptions(const std::filesystem::path& page) {
  OptionList options;
  std::ifstream in(page);
  std::string line;
  bool inOptions = false;
  bool tagNext = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      inOptions = line == ".SH OPTIONS";
      continue;
    }
    if (!inOptions)
      continue;
    if (line == ".TP") {
      tagNext = true;
      continue;
    }
    if (!tagNext)
      continue;
    tagNext = false;
    std::istringstream words(plain(line.substr(line.find(' ') + 1)));
    std::string name, word;
    words >> name;
    std::string argument;
    while (words >> word) {
      if (word.rfind("--", 0) == 0)
        name = word;  // "-h, --help": the long name counts
      else if (word != ",")
        argument = word;
    }
    if (name.back() == ',')
      name.pop_back();
    options[name] = argument;
  }
  return options;
}

TEST(ManPage, NamesEveryOptionOfTheHelpAndNoOther) {
  const std::filesystem::path page =
      std::filesystem::path(TALLYVANE_SOURCE_DIR) / "packaging" / "tallyvane-report.1";
  ASSERT_TRUE(std::filesystem::exists(page)) << page;
  const OptionList help = helpOptions();
  // The help is read right: it names every option of the option table.
  ASSERT_EQ(help.size(), reportOptions().size());
  EXPECT_EQ(help.at("--journal"), "DIR");
  EXPECT_EQ(help.at("--csv"), "");
  EXPECT_EQ(manPageOptions(page), help);
}

}  // namespace
}  // namespace tallyvane::report
