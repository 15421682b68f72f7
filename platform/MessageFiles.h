#pragma once
// Message files of event sources, shaped after LoadLibraryExW
// (LOAD_LIBRARY_AS_DATAFILE), FormatMessageW (FORMAT_MESSAGE_FROM_HMODULE and
// FORMAT_MESSAGE_ARGUMENT_ARRAY) and FreeLibrary, with the two helpers the
// paths of message files need: the file existence test and the process
// environment block. On Windows the system calls answer; elsewhere our own
// reader of PE message tables and formatter with FormatMessageW's rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane::platform {

inline constexpr std::uint16_t kLangNeutral = 0x0000;
inline constexpr std::uint16_t kLangUserDefault =
    0x0400;  // MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
inline constexpr std::uint16_t kLangEnglishUs = 0x0409;

// Inserts are numbered up to 99; "*" widths take up to two more entries.
inline constexpr std::size_t kMessageArgumentSlots = 101;

struct MessageRequest {
  std::uint32_t id = 0;
  // A LANGID; 0x0400 lets the platform choose as FormatMessage does.
  std::uint16_t language = kLangUserDefault;
  // The argument array, each string passed as a zero-terminated string;
  // null: no argument array at all. The array is padded with empty strings to
  // kMessageArgumentSlots entries, so an insert beyond the strings given reads
  // an empty string instead of memory that is not the array's.
  const std::vector<std::string>* arguments = nullptr;
  bool ignoreInserts = false;
  // The output buffer in characters, terminator included.
  std::size_t bufferChars = 4096;
};

class MessageFiles {
 public:
  virtual ~MessageFiles() = default;
  // True when a file of this name exists.
  virtual bool fileExists(std::string_view fileName) = 0;
  // The whole environment block, "NAME=VALUE" entries in its order (entries
  // beginning with "=" included, as GetEnvironmentStringsW gives them).
  virtual std::vector<std::string> environment() = 0;
  // Loads `fileName` as data, formats the message and releases the file: the
  // characters written, or nothing when the file does not load, lacks the
  // message or the formatting fails.
  virtual std::optional<std::string> formatMessage(std::string_view fileName,
                                                   const MessageRequest& request) = 0;
};

// The environment block of this process, "NAME=VALUE" entries in order.
std::vector<std::string> processEnvironment();

}  // namespace tallyvane::platform
