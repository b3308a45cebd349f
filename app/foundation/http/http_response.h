#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "http/http_headers.h"
#include "http/request_options.h"

namespace vesk::foundation {

class BodyStream;

// An answer: its status, its headers and its body in the form the request asked for.
struct HttpResponse {
  int statusCode = 0;
  std::string reasonPhrase;
  HttpHeaders headers;
  // The URL that answered, after redirects.
  QUrl url;
  ResponseType responseType = ResponseType::json;
  // The whole body, for every type but a stream (and for every answer carried by a failure).
  QByteArray bytes;
  // The decoded body of a JSON answer; null for an empty body, a JSON text for an answer that
  // does not say it is JSON.
  nlohmann::json json;
  // The body of a streamed answer, read chunk by chunk.
  std::shared_ptr<BodyStream> stream;

  // The body as UTF-8 text.
  QString text() const { return QString::fromUtf8(bytes); }
};

}  // namespace vesk::foundation
