#pragma once

#include <expected>
#include <optional>
#include <string>

#include <QString>

#include <qcoro/qcorotask.h>

#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {

// A file that could not be read, with the system's error code when there is one.
struct FileReadFailure {
  std::optional<int> code;
  bool operator==(const FileReadFailure&) const = default;
};

// What a file holds: its length and the lower-case hex SHA-256 of its bytes.
struct FileDigest {
  std::int64_t length = 0;
  std::string sha256;
  bool operator==(const FileDigest&) const = default;
};

// Reads `path` in chunks, serving the event loop between them.
QCoro::Task<std::expected<FileDigest, FileReadFailure>> digestOfFile(QString path);

// Whether the downloaded installer is the one the manifest names: none when it is, else the
// refusal: "<length> bytes, expected <size>", "does not match its digest", or
// "unreadable (<error code>)" ("null" when the system gave no code).
QCoro::Task<std::optional<std::string>> verifyDownloadedInstaller(QString path,
                                                                  InstallerInfo installer);

}  // namespace vesk::updates
