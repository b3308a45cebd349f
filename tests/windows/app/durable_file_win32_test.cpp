// The sealed configurations and the app's other stores on Windows: written to a temporary file,
// flushed to the disk with FlushFileBuffers, and only then moved over the old file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "durable_file_win32.h"
#include "program.h"

// The import slots this program's calls go through (mingw names them so); the test puts its own
// functions there to see the order of the calls and to make one fail.
extern "C" decltype(&FlushFileBuffers) __imp_FlushFileBuffers;
extern "C" decltype(&MoveFileExW) __imp_MoveFileExW;

namespace vesk::foundation::files {
namespace {

using testing::ScratchFolder;

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

template <class Function>
void replaceImport(Function* slot, Function replacement) {
  DWORD previous = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous);
  *slot = replacement;
  VirtualProtect(slot, sizeof *slot, previous, &previous);
}

// What the calls saw: "flush <bytes in the temporary file>" and "move <flags>", in order, with
// the target's contents at the flush.
struct Seen {
  std::vector<std::string> calls;
  std::filesystem::path target;
  std::string targetAtFlush;
  bool failFlush = false;
};
Seen* seen = nullptr;
decltype(&FlushFileBuffers) realFlush = nullptr;
decltype(&MoveFileExW) realMove = nullptr;

BOOL WINAPI recordFlush(HANDLE file) {
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  seen->calls.push_back("flush " + std::to_string(size.QuadPart));
  seen->targetAtFlush = contents(seen->target);
  if (seen->failFlush) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  }
  return realFlush(file);
}

BOOL WINAPI recordMove(const wchar_t* from, const wchar_t* to, DWORD flags) {
  seen->calls.push_back("move " + std::to_string(flags));
  return realMove(from, to, flags);
}

class DurableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = &seen_;
    seen_.target = target_;
    realFlush = __imp_FlushFileBuffers;
    realMove = __imp_MoveFileExW;
    replaceImport(&__imp_FlushFileBuffers, &recordFlush);
    replaceImport(&__imp_MoveFileExW, &recordMove);
  }
  void TearDown() override {
    replaceImport(&__imp_FlushFileBuffers, realFlush);
    replaceImport(&__imp_MoveFileExW, realMove);
    seen = nullptr;
  }

  ScratchFolder scratch_;
  std::filesystem::path target_ = scratch_.path() / L"1.enc";
  std::filesystem::path temporary_ = scratch_.path() / L"1.enc.tmp";
  Seen seen_;
};

TEST_F(DurableFileTest, TheBytesAreFlushedBeforeTheNewFileTakesTheOldOnesPlace) {
  writeFile(target_, "old sealed configuration");
  const std::string fresh(100000, 'n');
  ASSERT_TRUE(writeFileDurably(target_, temporary_, fresh.data(), fresh.size()));

  EXPECT_EQ(seen_.calls, (std::vector<std::string>{
                             "flush 100000", "move " + std::to_string(MOVEFILE_REPLACE_EXISTING |
                                                                      MOVEFILE_WRITE_THROUGH)}));
  EXPECT_EQ(seen_.targetAtFlush, "old sealed configuration");
  EXPECT_EQ(contents(target_), fresh);
  EXPECT_FALSE(std::filesystem::exists(temporary_));
}

TEST_F(DurableFileTest, AFlushThatFailsKeepsTheOldFileAndRemovesTheTemporaryOne) {
  writeFile(target_, "old");
  seen_.failFlush = true;
  const auto written = writeFileDurably(target_, temporary_, "new", 3);
  ASSERT_FALSE(written);
  EXPECT_STREQ(written.error().step, "flush");
  EXPECT_EQ(written.error().code, static_cast<DWORD>(ERROR_IO_DEVICE));
  EXPECT_EQ(seen_.calls, std::vector<std::string>{"flush 3"});
  EXPECT_EQ(contents(target_), "old");
  EXPECT_FALSE(std::filesystem::exists(temporary_));
}

TEST_F(DurableFileTest, ALeftoverTemporaryFileAndAMissingTargetAreNoHindrance) {
  writeFile(temporary_, "left over from an interrupted write, and longer");
  ASSERT_TRUE(writeFileDurably(target_, temporary_, "first", 5));
  EXPECT_EQ(contents(target_), "first");
  EXPECT_FALSE(std::filesystem::exists(temporary_));
}

TEST_F(DurableFileTest, ATargetThatCannotBeReplacedIsAFailureOfThatStep) {
  std::filesystem::create_directories(target_ / L"inside");
  const auto written = writeFileDurably(target_, temporary_, "new", 3);
  ASSERT_FALSE(written);
  EXPECT_STREQ(written.error().step, "replace");
  EXPECT_FALSE(std::filesystem::exists(temporary_));
  EXPECT_TRUE(std::filesystem::is_directory(target_));
}

}  // namespace
}  // namespace vesk::foundation::files
