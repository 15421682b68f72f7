#pragma once
// Version resources (VS_VERSIONINFO), shaped after GetFileVersionInfoSizeW/
// GetFileVersionInfoW and VerQueryValueW.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tallyvane::platform {

class VersionResources {
 public:
  virtual ~VersionResources() = default;
  // GetFileVersionInfoSizeW + GetFileVersionInfoW: the version data of a file;
  // false when the file cannot be read or has none.
  virtual bool getFileVersionInfo(std::string_view fileName, std::vector<std::byte>& data) = 0;
  // VerQueryValueW on data from getFileVersionInfo: "\\" gives the
  // VS_FIXEDFILEINFO bytes, "\\VarFileInfo\\Translation" the translation
  // array, "\\StringFileInfo\\<key>\\<name>" the UTF-16LE text (its NUL
  // included when the block has one).
  virtual bool queryValue(std::span<const std::byte> data, std::string_view subBlock,
                          std::span<const std::byte>& value) = 0;
};

}  // namespace tallyvane::platform
