/*
 * Replaces a file through a temporary one in a fixed order: create, write, flush, close, move. A
 * failure after the create step goes through one helper, which cleans up and names the step.
 */
#include "durable_file_win32.h"

namespace vesk::foundation::files {

std::expected<void, DurableWriteError> writeFileDurably(const std::wstring& target,
                                                        const std::wstring& temporary,
                                                        const void* bytes, std::size_t size) {
  // A leftover from an interrupted write would make CREATE_NEW fail.
  DeleteFileW(temporary.c_str());
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::unexpected(DurableWriteError{"create", GetLastError()});
  const auto fail = [&](const char* step) {
    // Read first, because the clean-up calls below can overwrite the thread's last error.
    const DWORD code = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(temporary.c_str());
    return std::unexpected(DurableWriteError{step, code});
  };
  const auto* next = static_cast<const char*>(bytes);
  for (std::size_t left = size; left > 0;) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
    // offered as 1, 1 and 0.5.
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) return fail("write");
    next += written;
    left -= written;
  }
  // The bytes reach the disk before the name moves, so a crash leaves the old file or the new one.
  if (!FlushFileBuffers(file)) return fail("flush");
  const BOOL closed = CloseHandle(file);
  // Keeps fail() from closing the handle a second time.
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail("close");
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail("replace");
  return {};
}

}  // namespace vesk::foundation::files
