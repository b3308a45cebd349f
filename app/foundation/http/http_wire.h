#pragma once

// The HTTP/1.1 message forms the client writes and reads: request heads, answer heads and the
// framing of answer bodies. Pure functions, so malformed answers are tested without a socket.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QUrl>

#include "http/http_headers.h"
#include "http/request_options.h"

namespace vesk::foundation::wire {

// An answer head longer than this is refused rather than buffered without end.
inline constexpr qsizetype kMaxHeadSize = 64 * 1024;

struct ResponseHead {
  int statusCode = 0;
  std::string reasonPhrase;
  HttpHeaders headers;
};

// Parses an answer head: the status line and the header lines, without the blank line that ends
// it. The error is a short text.
std::expected<ResponseHead, std::string> parseResponseHead(std::string_view head);

// Where an answer head ends in `buffer`: the index just past its blank line, or -1 while
// incomplete.
qsizetype headEnd(const QByteArray& buffer);

// The request head: the request line (absolute form when sent to a proxy), Host, `headers`,
// Content-Length when there is a body, and "Connection: close". Fails on a header name or value
// that could break the message (control characters, line breaks).
std::expected<QByteArray, std::string> requestHead(const QByteArray& method, const QUrl& url,
                                                   const HeaderList& headers, qsizetype bodySize,
                                                   bool absoluteForm);

// "CONNECT host:port HTTP/1.1" and its Host line, for a tunnel through a proxy.
QByteArray connectHead(const QUrl& url);

// The body of an answer, decoded from its framing: a fixed length, chunks, or everything until
// the connection closes.
class BodyDecoder {
 public:
  enum class Framing { empty, length, chunked, untilClose };

  // The framing the head announces for an answer to `method`.
  static std::expected<BodyDecoder, std::string> forAnswer(const QByteArray& method,
                                                           const ResponseHead& head);

  // Decodes what it can of `input` into `body`; bytes that do not complete a unit yet (part of a
  // chunk size line) are kept for the next call.
  std::expected<void, std::string> feed(const QByteArray& input, QByteArray& body);
  // The connection has closed: fails when the body was cut short.
  std::expected<void, std::string> finishAtClose();

  bool finished() const { return finished_; }
  Framing framing() const { return framing_; }

 private:
  enum class ChunkState { size, data, dataEnd, trailer };
  explicit BodyDecoder(Framing framing, std::int64_t length = 0);
  std::expected<void, std::string> feedChunked(QByteArray& body);

  Framing framing_;
  std::int64_t remaining_ = 0;
  // The trailer lines read so far: they are a head of their own, with the same limit.
  qsizetype trailerBytes_ = 0;
  ChunkState chunkState_ = ChunkState::size;
  bool finished_ = false;
  QByteArray pending_;
};

// An answer's head and the decoder of the body that follows it.
struct AnswerStart {
  ResponseHead head;
  BodyDecoder decoder;
};

// Reads an answer's head from the bytes as they arrive, passing over interim answers (100
// Continue and the like). The head limit counts every byte of them together, however the bytes
// are cut into reads.
class HeadReader {
 public:
  // Once the final head is complete, takes it out of `input` (what follows stays there) with the
  // decoder of its body; none while more bytes are needed; an error for a head that is too long
  // or malformed.
  std::expected<std::optional<AnswerStart>, std::string> read(QByteArray& input,
                                                              const QByteArray& method);

 private:
  qsizetype headBytes_ = 0;
};

}  // namespace vesk::foundation::wire
