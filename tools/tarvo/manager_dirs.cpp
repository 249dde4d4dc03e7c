// The engine's platform layer looks for a manager in the directories of TARVO_MANAGER_PATH,
// then in the installed manager directories (src/platform/dynlib_posix.cpp and
// dynlib_win32.cpp); the tool only adds to that variable, for its own process. A tool in a
// build tree is told by the CMakeCache.txt of its build directory, which holds the managers in
// managers/ (tools/tarvo in the build directory, tarvo.exe at its top in the cross build).
#include "manager_dirs.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "errors.h"
#include "tarvo.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char kPathSeparator = ';';
constexpr const char *kManagerFiles = "KORVA32.dll, zorman32.dll and q5530man.dll";
#else
constexpr char kPathSeparator = ':';
constexpr const char *kManagerFiles = "KORVA32.so, zorman32.so and q5530man.so";
#endif

fs::path executableDir() {
  std::error_code ec;
#if defined(_WIN32)
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return fs::path(path).parent_path();
#else
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
#endif
}

// The managers built beside this tool when it runs from its build tree, else "".
std::string buildTreeManagers() {
  const fs::path dir = executableDir();
  if (dir.empty()) return "";
  std::error_code ec;
  for (const fs::path &root : {dir, dir.parent_path()}) {
    if (fs::is_regular_file(root / "CMakeCache.txt", ec) && fs::is_directory(root / "managers", ec))
      return (root / "managers").string();
  }
  return "";
}

void setManagerPath(const std::string &value) {
#if defined(_WIN32)
  _putenv_s("TARVO_MANAGER_PATH", value.c_str());
#else
  setenv("TARVO_MANAGER_PATH", value.c_str(), 1);
#endif
}

std::vector<std::string> pathDirs() {
  std::vector<std::string> dirs;
  const char *path = std::getenv("TARVO_MANAGER_PATH");
  if (path == nullptr) return dirs;
  std::string rest = path;
  for (std::size_t from = 0; from <= rest.size();) {
    std::size_t to = rest.find(kPathSeparator, from);
    if (to == std::string::npos) to = rest.size();
    if (to > from) dirs.push_back(rest.substr(from, to - from));
    from = to + 1;
  }
  return dirs;
}

// The directories the engine searches, in its order.
std::vector<std::string> searchedDirs() {
  std::vector<std::string> dirs = pathDirs();
#if defined(_WIN32)
  HMODULE engine = nullptr;
  char path[MAX_PATH] = {};
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&sfDrvGetNumDev), &engine) &&
      GetModuleFileNameA(engine, path, MAX_PATH) != 0) {
    dirs.push_back(fs::path(path).parent_path().string());
  }
  dirs.emplace_back("the system's library directories");
#else
  Dl_info engine{};
  if (dladdr(reinterpret_cast<void *>(&sfDrvGetNumDev), &engine) != 0 &&
      engine.dli_fname != nullptr) {
    dirs.push_back((fs::path(engine.dli_fname).parent_path() / "tarvo").string());
  }
  if (dirs.empty() || dirs.back() != TARVO_MANAGER_DIR) dirs.emplace_back(TARVO_MANAGER_DIR);
#endif
  return dirs;
}

}  // namespace

std::uint16_t deviceCount() {
  if (const std::string built = buildTreeManagers(); !built.empty()) {
    const char *path = std::getenv("TARVO_MANAGER_PATH");
    const std::string before = path == nullptr ? "" : path;
    if (before.find(built) == std::string::npos)
      setManagerPath(before.empty() ? built : before + kPathSeparator + built);
  }
  std::uint16_t count = 0;
  const SFErr rc = sfDrvGetNumDev(&count);
  if (rc == SF_ERR_DRV_NOMANAGER) {
    std::string where;
    for (const std::string &dir : searchedDirs()) where += (where.empty() ? "" : ", ") + dir;
    throw EngineError(rc, "cannot number the synthesizer devices",
                      std::string("Looked for ") + kManagerFiles + " in " + where +
                          "; set TARVO_MANAGER_PATH to the directory that holds them");
  }
  check(rc, "cannot number the synthesizer devices");
  return count;
}

}  // namespace tarvo::cli
