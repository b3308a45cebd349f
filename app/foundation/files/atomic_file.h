#pragma once

#include <expected>

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include "files/private_files.h"

namespace vesk::foundation {

// Writes `bytes` to `path` through a temporary file beside it and a rename, so readers see the
// old file or the whole new one, never a part. The temporary file is `path` + `tempSuffix`; it
// is made afresh with `permissions`, which the file then has. On failure the old file is
// untouched and the error says why.
std::expected<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                 const QString& tempSuffix = ".tmp",
                                                 QFileDevice::Permissions permissions = kOwnerOnly);

}  // namespace vesk::foundation
