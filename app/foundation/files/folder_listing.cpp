/*
 * Lists the regular files of one folder through std::filesystem with error codes instead of
 * exceptions. Names are converted to text one by one, and a name that cannot be converted adds to
 * a count instead of ending the listing.
 */
#include "files/folder_listing.h"

#include <filesystem>
#include <optional>

#include <QStringDecoder>

namespace vesk::foundation {
namespace {

std::filesystem::path nativePath(const QString& folder) {
  return std::filesystem::path(folder.toStdU16String());
}

// The name as text, or none when it is not valid in the system's encoding.
std::optional<QString> nameText(const std::filesystem::path& name) {
#ifdef _WIN32
  return QString::fromStdWString(name.native());
#else
  // path::u16string() throws for such a name.
  const std::string& bytes = name.native();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: the conversion to QString does the work, so hasError() has to be asked after
  // it.
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoder.hasError()) return std::nullopt;
  return text;
#endif
}

}  // namespace

std::expected<FolderListing, std::error_code> listFolderFiles(const QString& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(nativePath(folder), error);
  if (error) return std::unexpected(error);
  FolderListing listing;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return std::unexpected(error);
    std::error_code typeError;
    // Links are followed here, so a link to a regular file is listed. An entry whose type cannot
    // be read is skipped.
    if (!entries->is_regular_file(typeError)) continue;
    if (auto name = nameText(entries->path().filename()))
      listing.files.push_back(std::move(*name));
    else
      ++listing.unreadableNames;
  }
  // A failed increment also leaves the end iterator and stops the loop; this check tells it from a
  // normal end.
  if (error) return std::unexpected(error);
  return listing;
}

}  // namespace vesk::foundation
