#pragma once

#include <expected>

#include <QFileDevice>
#include <QString>

namespace vesk::foundation {

// Read and write for the owner, nothing for anyone else: the app's data (subscription addresses,
// tokens, logs) is the user's alone.
inline constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser;

// Makes `path` an empty file that only its owner reads and writes, unless it exists already (a
// library that creates it itself then finds it with these permissions).
std::expected<void, QString> createPrivateFile(const QString& path);

// On Linux, `folder` becomes its owner's only (0700; failing when it cannot) and the files
// directly in it lose what the group and others were allowed; elsewhere the folder keeps the
// platform's access rules (on Windows the per-user folder's).
std::expected<void, QString> tightenPrivateFolder(const QString& folder);

}  // namespace vesk::foundation
