/*
 * Ties a uniquely named temporary folder to an object's lifetime.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vesk::standin_core::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vesk-core-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so path_ is set afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With an error_code, a failed removal doesn't throw from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vesk::standin_core::testing
