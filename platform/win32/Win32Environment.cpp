#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Unicode.h"
#include "platform/MessageFiles.h"

namespace tallyvane::platform {

namespace {

struct EnvironmentRelease {
  void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
};

}  // namespace

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  const std::unique_ptr<wchar_t, EnvironmentRelease> block(GetEnvironmentStringsW());
  if (!block)
    return entries;
  // The whole block: entries end with a NUL, the block with an empty entry.
  for (const wchar_t* entry = block.get(); *entry != L'\0';) {
    const std::wstring_view text(entry);
    entries.push_back(utf16ToUtf8(std::u16string(text.begin(), text.end())));
    entry += text.size() + 1;
  }
  return entries;
}

}  // namespace tallyvane::platform
