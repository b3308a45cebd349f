#pragma once

#include <expected>
#include <system_error>
#include <vector>

#include <QString>

namespace vesk::foundation {

// The regular files directly in a folder, by name, in listing order.
struct FolderListing {
  std::vector<QString> files;
  // Files whose names the system's encoding cannot give as text (on Linux: bytes that are not
  // UTF-8). They are counted, never listed, so one odd name does not stop the rest.
  int unreadableNames = 0;
};

// Fails only when the folder cannot be listed.
std::expected<FolderListing, std::error_code> listFolderFiles(const QString& folder);

}  // namespace vesk::foundation
