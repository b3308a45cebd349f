#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>

#include <QString>

#include <qcoro/qcorotask.h>

#include "http/app_http_client.h"
#include "http/cancel_token.h"
#include "updates/bounded_fetch.h"

namespace vesk::updates {

// The download's file could not be written (or closed); what the system said.
struct DownloadFileFailure {
  std::string reason;
  bool operator==(const DownloadFileFailure&) const = default;
};

// Why a download ended without a whole file: the fetch's failures, or the file's.
using DownloadFailure =
    std::variant<foundation::HttpFailure, ResponseTooLarge, DownloadFileFailure>;

// The text the update flow logs for a failed download: the fetch's texts, or
// "FileSystemException" for the file.
std::string downloadFailureText(const DownloadFailure& failure);

// Streams the body of `url` (through the core's local proxy) into `file`, which only the app's user
// may read or write, never holding more than one chunk in memory. Refused as larger than
// `maxBytes` when its declared length is (before the file is opened) or as soon as what arrived
// is; `progress` hears the bytes written after each chunk. On any failure, a cancellation
// included, the file is deleted. The number of bytes written.
QCoro::Task<std::expected<std::int64_t, DownloadFailure>> downloadToFile(
    std::shared_ptr<const foundation::AppHttpClient> client, std::string url, QString file,
    foundation::CancelToken cancel, std::int64_t maxBytes,
    std::function<void(std::int64_t)> progress);

}  // namespace vesk::updates
