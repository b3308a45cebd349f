/*
 * Streams an HTTP body into a file under a byte cap and folds fetch and file errors into one
 * failure type. The answer carries either a stream or a body already read whole; both go through
 * the same `take` step, which counts, caps, writes and reports. Once the file object exists,
 * failures leave through `fail`, which cancels any stream and removes the file, so no partial
 * download is reported as a result.
 */
#include "updates/app_update/installer_download.h"

#include <QFile>

#include "http/body_stream.h"

namespace vesk::updates {
namespace {

using Outcome = std::expected<std::int64_t, DownloadFailure>;

DownloadFailure fromFetch(FetchFailure failure) {
  return std::visit(
      [](auto&& item) -> DownloadFailure { return std::forward<decltype(item)>(item); },
      std::move(failure));
}

DownloadFileFailure fileFailure(const QFile& file) {
  return DownloadFileFailure{file.errorString().toStdString()};
}

}  // namespace

std::string downloadFailureText(const DownloadFailure& failure) {
  if (std::holds_alternative<DownloadFileFailure>(failure)) return "FileSystemException";
  if (const auto* http = std::get_if<foundation::HttpFailure>(&failure))
    return updateFailureText(FetchFailure(*http));
  return updateFailureText(FetchFailure(std::get<ResponseTooLarge>(failure)));
}

QCoro::Task<Outcome> downloadToFile(std::shared_ptr<const foundation::AppHttpClient> client,
                                    std::string url, QString path, foundation::CancelToken cancel,
                                    std::int64_t maxBytes,
                                    std::function<void(std::int64_t)> progress) {
  auto answer = co_await boundedGet(*client, std::move(url), cancel, maxBytes);
  // The file has not been opened yet, so there is nothing to remove.
  if (!answer) co_return std::unexpected(fromFetch(answer.error()));
  const auto stream = answer->stream;

  QFile file(path);
  // Ends the download: the body is dropped and the file goes.
  const auto fail = [&](DownloadFailure failure) -> Outcome {
    // Callers build `failure` before this runs, so the file's error text is read before close()
    // can change it.
    if (stream) stream->cancel();
    file.close();
    QFile::remove(path);
    return std::unexpected(std::move(failure));
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    co_return fail(fileFailure(file));

  std::int64_t total = 0;
  const auto take = [&](const QByteArray& bytes) -> std::optional<DownloadFailure> {
    total += bytes.size();
    // Checked before the write, so the file stays within the cap: with `maxBytes` 100, chunks of
    // 60 and 50 make 110 and the second is not written.
    if (total > maxBytes) return ResponseTooLarge{maxBytes};
    if (file.write(bytes) != bytes.size()) return fileFailure(file);
    if (progress) progress(total);
    return std::nullopt;
  };
  if (!stream) {
    // An answer the client read whole: the same cap applies.
    if (auto failure = take(answer->bytes)) co_return fail(std::move(*failure));
  } else {
    for (;;) {
      auto chunk = co_await stream->next();
      if (!chunk) co_return fail(fromFetch(fetchFailureOf(chunk.error(), maxBytes)));
      if (chunk->end) break;
      if (auto failure = take(chunk->bytes)) co_return fail(std::move(*failure));
    }
  }
  // Writes are buffered, so a full disk may show only here or in close(); both are checked before
  // success is reported.
  if (!file.flush()) co_return fail(fileFailure(file));
  file.close();
  if (file.error() != QFileDevice::NoError) co_return fail(fileFailure(file));
  co_return total;
}

}  // namespace vesk::updates
