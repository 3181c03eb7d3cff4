/*
 * Finds a shared module on disk, opens it once and looks up symbols in it. Handles stay in a
 * static map behind a mutex, which is held through the search and the symbol lookup, so concurrent
 * first requests load a module once.
 */
#include "host/core/host_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace host {

namespace {

std::filesystem::path ProgramDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminator, hence the byte kept free for it. On failure the empty path makes
  // ModuleDirectories return an empty list.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return std::filesystem::path(path).parent_path();
}

// A program inside the build tree takes the build's modules; any other
// takes the installed ones relative to itself.
std::vector<std::filesystem::path> ModuleDirectories() {
  const std::filesystem::path program = ProgramDirectory();
  std::vector<std::filesystem::path> directories;
  const std::filesystem::path build = SAMMALKUU_BUILD_DIR;
  // Paths are compared component by component: /a/b contains /a/b/bin but not /a/bc. Reaching
  // build.end() means that every component of the build directory matched.
  const auto [end, unused] = std::mismatch(build.begin(), build.end(), program.begin(), program.end());
  if (!program.empty() && end == build.end()) directories.push_back(SAMMALKUU_BUILD_MODULE_DIR);
  if (!program.empty()) directories.push_back(program / SAMMALKUU_MODULE_RELATIVE_DIR);
  return directories;
}

struct LoadedModules {
  std::mutex lock;
  std::map<std::string, void*, std::less<>> handles;
};

}  // namespace

void* HostModuleEntry(std::string_view module, const char* symbol, std::string& error) {
  static LoadedModules loaded;
  const std::lock_guard<std::mutex> hold(loaded.lock);
  auto found = loaded.handles.find(module);
  if (found == loaded.handles.end()) {
    const std::string file = "sammalkuu-" + std::string(module) + ".so";
    void* handle = nullptr;
    // Set before the search and replaced if a file exists but fails to load. It may remain set
    // after a successful load, so callers must judge by the returned pointer.
    error = "the " + std::string(module) + " module (" + file + ") is not installed beside the program";
    for (const std::filesystem::path& directory : ModuleDirectories()) {
      const std::filesystem::path path = directory / file;
      std::error_code code;
      if (!std::filesystem::exists(path, code)) continue;
      handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) break;
      const char* why = dlerror();
      error = "cannot load " + path.string() + ": " + (why != nullptr ? why : "unknown reason");
    }
    // A failure is not remembered: the next request searches again.
    if (handle == nullptr) return nullptr;
    found = loaded.handles.emplace(std::string(module), handle).first;
  }
  void* entry = dlsym(found->second, symbol);
  if (entry == nullptr) error = "the " + std::string(module) + " module has no " + symbol;
  return entry;
}

}  // namespace host
