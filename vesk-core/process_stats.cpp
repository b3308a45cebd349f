/*
 * Reads this process's memory use and thread count from Linux's /proc, with 0 as the answer when a
 * value cannot be read.
 */
#include "process_stats.h"

#include <fstream>
#include <string>

#include <unistd.h>

namespace vesk::standin_core {

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // statm counts in pages, hence the factor.
  return resident * sysconf(_SC_PAGESIZE);
}

int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return 0;
}

}  // namespace vesk::standin_core
