#pragma once

#include <expected>

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include "files/private_files.h"

namespace vesk::foundation {

// Whether a write reaches the disk before it takes the old file's place. An unflushed one is as
// whole for every reader, but after a power cut the file may hold neither content: only for
// content whose loss costs nothing. (Windows flushes either way.)
enum class WriteDurability { flushed, unflushed };

// Writes `bytes` to `path` through a temporary file beside it and a rename, so readers see the
// old file or the whole new one, never a part. The temporary file is `path` + `tempSuffix`; it
// is made afresh with `permissions`, which the file then has. On failure the old file is
// untouched and the error says why.
std::expected<void, QString> writeFileAtomically(
    const QString& path, const QByteArray& bytes, const QString& tempSuffix = ".tmp",
    QFileDevice::Permissions permissions = kOwnerOnly,
    WriteDurability durability = WriteDurability::flushed);

}  // namespace vesk::foundation
