#include "formats/hive/HivexLibrary.h"

#include <hivex.h>

#include <cerrno>

namespace tallyvane::platform {

DynamicLibrary& hivexLibrary() {
  static DynamicLibrary library("libhivex.so.0", "hivex");
  return library;
}

}  // namespace tallyvane::platform

namespace {

// The library's function of the same name and type as `forwarder`.
template <typename Function>
Function* real(Function* /*forwarder*/, const char* name) {
  return reinterpret_cast<Function*>(tallyvane::platform::hivexLibrary().function(name));
}

}  // namespace

// Without the library each function fails as hivex reports a failure: a null
// handle or node with errno set.

hive_h* hivex_open(const char* filename, int flags) {
  static auto* const f = real(&hivex_open, "hivex_open");
  if (f != nullptr)
    return f(filename, flags);
  errno = ENOSYS;
  return nullptr;
}

int hivex_close(hive_h* h) {
  static auto* const f = real(&hivex_close, "hivex_close");
  if (f != nullptr)
    return f(h);
  errno = ENOSYS;
  return -1;
}

hive_node_h hivex_root(hive_h* h) {
  static auto* const f = real(&hivex_root, "hivex_root");
  if (f != nullptr)
    return f(h);
  errno = ENOSYS;
  return 0;
}

hive_node_h hivex_node_get_child(hive_h* h, hive_node_h node, const char* name) {
  static auto* const f = real(&hivex_node_get_child, "hivex_node_get_child");
  if (f != nullptr)
    return f(h, node, name);
  errno = ENOSYS;
  return 0;
}

hive_node_h* hivex_node_children(hive_h* h, hive_node_h node) {
  static auto* const f = real(&hivex_node_children, "hivex_node_children");
  if (f != nullptr)
    return f(h, node);
  errno = ENOSYS;
  return nullptr;
}

char* hivex_node_name(hive_h* h, hive_node_h node) {
  static auto* const f = real(&hivex_node_name, "hivex_node_name");
  if (f != nullptr)
    return f(h, node);
  errno = ENOSYS;
  return nullptr;
}

hive_value_h hivex_node_get_value(hive_h* h, hive_node_h node, const char* key) {
  static auto* const f = real(&hivex_node_get_value, "hivex_node_get_value");
  if (f != nullptr)
    return f(h, node, key);
  errno = ENOSYS;
  return 0;
}

char* hivex_value_value(hive_h* h, hive_value_h val, hive_type* t, size_t* len) {
  static auto* const f = real(&hivex_value_value, "hivex_value_value");
  if (f != nullptr)
    return f(h, val, t, len);
  errno = ENOSYS;
  return nullptr;
}

int32_t hivex_value_dword(hive_h* h, hive_value_h val) {
  static auto* const f = real(&hivex_value_dword, "hivex_value_dword");
  if (f != nullptr)
    return f(h, val);
  errno = ENOSYS;
  return -1;
}
