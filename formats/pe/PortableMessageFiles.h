#pragma once
// Message files read by our own reader of PE message tables and formatted by
// our own formatter with FormatMessageW's rules: the message files of every
// system that has no FormatMessageW, and of logs copied from another machine.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/pe/MessageTable.h"
#include "platform/MessageFiles.h"

namespace tallyvane::platform {

// The message files of this system read by our own reader: a name that is no
// file here is looked for by its last component (without regard to case) in
// the folders given, so a Windows path such as
// "C:\Windows\System32\netevent.dll" finds netevent.dll in a folder of
// message files copied from that system.
class PortableMessageFiles : public MessageFiles {
 public:
  explicit PortableMessageFiles(LanguagePreferences preferences = processLanguagePreferences());
  void addFolder(std::string folder) {
    folders_.push_back(std::move(folder));
    resolved_.clear();
  }
  // Replaces the process environment (for tests and for another system's).
  void setEnvironment(std::vector<std::string> entries) { environment_ = std::move(entries); }

  bool fileExists(std::string_view fileName) override;
  std::vector<std::string> environment() override;
  std::optional<std::string> formatMessage(std::string_view fileName,
                                           const MessageRequest& request) override;

  // The file this reader uses for `fileName`, or nothing.
  std::optional<std::string> resolve(std::string_view fileName) const;

 private:
  std::optional<std::string> find(std::string_view fileName) const;
  const MessageFile* load(const std::string& path);

  LanguagePreferences preferences_;
  std::vector<std::string> folders_;
  std::optional<std::vector<std::string>> environment_;
  // Names resolved so far, and files opened so far: the same few files serve
  // every record of a log.
  mutable std::vector<std::pair<std::string, std::optional<std::string>>> resolved_;
  std::vector<std::pair<std::string, std::optional<MessageFile>>> cache_;
};

}  // namespace tallyvane::platform
