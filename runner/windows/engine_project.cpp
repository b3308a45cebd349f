/*
 * Works out where the engine's files lie by resolving the project folder and adding fixed names to
 * it.
 */
#include "engine_project.h"

#include <windows.h>

namespace vesk::runner {

EngineProject::EngineProject(const std::filesystem::path& folder) {
  const std::filesystem::path root = folder.is_absolute() ? folder : programFolder() / folder;
  assetsPath_ = root / L"app_assets";
  icuDataPath_ = root / L"icudtl.dat";
  appLibraryPath_ = root / L"app.so";
}

std::filesystem::path programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // The call returns the whole buffer size when the path was cut and less when it fits: 260 of
    // 260 leads to another try with 520.
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    // Truncated: the path is longer than the buffer.
    path.resize(path.size() * 2);
  }
}

}  // namespace vesk::runner
