#pragma once

#include <expected>

#include <QByteArray>
#include <QString>

namespace vesk::foundation {

// Whether a write reaches the disk before it takes the old file's place. An unflushed one is as
// whole for every reader, but after a power cut the file may hold neither content: only for
// content whose loss costs nothing.
enum class WriteDurability { flushed, unflushed };

// Writes `bytes` to `path` through a temporary file beside it and a rename, so readers see the
// old file or the whole new one, never a part. The temporary file is `path` + `tempSuffix`.
// On failure the old file is untouched and the error says why.
std::expected<void, QString> writeFileAtomically(
    const QString& path, const QByteArray& bytes, const QString& tempSuffix = ".tmp",
    WriteDurability durability = WriteDurability::flushed);

}  // namespace vesk::foundation
