#pragma once

// Writing a file so that it is on the disk before it takes the place of the old one, in plain
// Win32 so that the app module and the Windows tests build the same code.

#include <windows.h>

#include <cstddef>
#include <expected>
#include <string>

namespace vesk::foundation::files {

// Which step of a durable write failed, with the system's error code.
struct DurableWriteError {
  const char* step;
  DWORD code;
};

// Writes `size` bytes to `temporary` (made afresh), flushes them to the disk (FlushFileBuffers)
// and only then moves the file over `target` (MoveFileExW, replacing it, written through). On
// failure the temporary file is removed and `target` is as it was.
std::expected<void, DurableWriteError> writeFileDurably(const std::wstring& target,
                                                        const std::wstring& temporary,
                                                        const void* bytes, std::size_t size);

}  // namespace vesk::foundation::files
