/*
 * Decides whether a downloaded file is the expected installer by reading it once, counting and
 * hashing as it goes, then comparing the length before the digest. The read yields to the event
 * loop after each full chunk, and the path and installer details are taken by value so that they
 * last across those suspensions. A failure carries errno when it was set and no code when it was
 * zero.
 */
#include "updates/app_update/installer_verification.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QFile>

#include <qcoro/qcorotimer.h>

namespace vesk::updates {
namespace {

constexpr std::size_t kChunk = 1 << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using SystemFile = std::unique_ptr<std::FILE, FileCloser>;

SystemFile openForReading(const QString& path) {
#ifdef _WIN32
  // wchar_t is 16 bits on Windows, so the UTF-16 text passes unchanged and non-ASCII paths work.
  return SystemFile(_wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"rb"));
#else
  return SystemFile(std::fopen(QFile::encodeName(path).constData(), "rb"));
#endif
}

std::unexpected<FileReadFailure> readFailure() {
  const int code = errno;
  return std::unexpected(FileReadFailure{code == 0 ? std::nullopt : std::optional<int>(code)});
}

std::string hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first: 0xa7 gives "a7".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

QCoro::Task<std::expected<FileDigest, FileReadFailure>> digestOfFile(QString path) {
  // Cleared first, so that an old errno is not reported as the reason this file could not be
  // opened.
  errno = 0;
  SystemFile file = openForReading(path);
  if (!file) co_return readFailure();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    co_return std::unexpected(FileReadFailure{});
  std::vector<unsigned char> buffer(kChunk);
  std::int64_t length = 0;
  for (;;) {
    // Cleared again for each read, because other code may have set it during the last suspension.
    errno = 0;
    const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (read > 0) {
      EVP_DigestUpdate(context.get(), buffer.data(), read);
      length += static_cast<std::int64_t>(read);
    }
    // A short read means the end or an error, and ferror tells which. A file of exactly 2 MiB
    // gives two full reads, then an empty one that ends the loop.
    if (read < buffer.size()) {
      if (std::ferror(file.get())) co_return readFailure();
      break;
    }
    // A large installer is read without holding up the interface.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
    co_return std::unexpected(FileReadFailure{});
  co_return FileDigest{.length = length, .sha256 = hex(digest, size)};
}

QCoro::Task<std::optional<std::string>> verifyDownloadedInstaller(QString path,
                                                                  InstallerInfo installer) {
  const auto digest = co_await digestOfFile(path);
  if (!digest) {
    const auto code = digest.error().code;
    co_return "unreadable (" + (code ? std::to_string(*code) : std::string("null")) + ")";
  }
  if (digest->length != installer.size)
    co_return std::to_string(digest->length) + " bytes, expected " + std::to_string(installer.size);
  // This compares text, so the expected digest must be in lower case to match.
  if (digest->sha256 != installer.sha256) co_return "does not match its digest";
  co_return std::nullopt;
}

}  // namespace vesk::updates
