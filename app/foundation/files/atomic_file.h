#pragma once

#include <expected>

#include <QByteArray>
#include <QString>

namespace vesk::foundation {

// Writes `bytes` to `path` through a temporary file beside it and a rename, so readers see the
// old file or the whole new one, never a part. The temporary file is `path` + `tempSuffix`.
// On failure the old file is untouched and the error says why.
std::expected<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                 const QString& tempSuffix = ".tmp");

}  // namespace vesk::foundation
