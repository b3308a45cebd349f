#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "program.h"

namespace vesk::testing {

// A test that starts the real program. Each run writes its stand-ins' records to a file of its
// own; a first instance still running at the end is closed the way the app module would close it.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hostWindows().empty()) << "a host window is left over"; }

  void TearDown() override {
    for (HWND window : hostWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
    for (auto& process : processes_) process->waitForExit(10s);
    processes_.clear();
  }

  std::filesystem::path recordFile(const std::wstring& name) const {
    return scratch_.path() / (name + L".log");
  }

  // Starts the program with its records in `log` and `environment` on top.
  Process& start(const std::wstring& commandTail, const std::filesystem::path& log,
                 std::map<std::wstring, std::wstring> environment = {},
                 const std::filesystem::path& workingFolder = {}) {
    Launch launch;
    launch.commandTail = commandTail;
    launch.environment = std::move(environment);
    launch.environment[L"VESK_STANDIN_LOG"] = log.wstring();
    launch.workingFolder = workingFolder;
    processes_.push_back(std::make_unique<Process>(launch));
    EXPECT_TRUE(processes_.back()->started());
    return *processes_.back();
  }

  struct FirstInstance {
    Process* process = nullptr;
    HWND window = nullptr;
  };

  // Starts a first instance and waits, up to a deadline, until its app module has run to its
  // end: the records of its start are all written then.
  FirstInstance startFirstInstance(const std::filesystem::path& log,
                                   std::map<std::wstring, std::wstring> environment = {},
                                   const std::wstring& commandTail = {}) {
    Process& process = start(commandTail, log, std::move(environment));
    const bool ready = pumpUntil(
        [&] { return hostWindows().size() == 1 && hasRecord(readRecords(log), "app-listening"); });
    EXPECT_TRUE(ready) << "the first instance did not come up";
    return {&process, ready ? hostWindows().front() : nullptr};
  }

  // Closes a first instance as the app module would (its window goes) and gives its exit code.
  std::optional<DWORD> closeFirstInstance(const FirstInstance& instance) {
    PostMessageW(instance.window, WM_CLOSE, 0, 0);
    return instance.process->waitForExit();
  }

  ScratchFolder scratch_;
  std::vector<std::unique_ptr<Process>> processes_;
};

}  // namespace vesk::testing
