/*
 * Builds HTTP/1.1 request heads and decodes answers as their bytes arrive. HeadReader::read finds
 * the end of the head with headEnd, parses it and picks a BodyDecoder to match; the bytes it
 * leaves in the buffer are the first input for BodyDecoder::feed. Once the connection closes,
 * finishAtClose decides whether the body was whole. Failures come back as short texts in
 * std::expected. Request heads ask for "Connection: close", so each connection is meant for one
 * exchange.
 */
#include "http/http_wire.h"

#include <algorithm>
#include <charconv>

namespace vesk::foundation::wire {
namespace {

// Bounds a chunk size or trailer line still waiting for its newline, so that pending_ cannot grow
// without end.
constexpr qsizetype kMaxLineSize = 8 * 1024;

// Setting bit 0x20 folds upper case onto lower, so 'A' (0x41) is tested as 'a' (0x61). Bytes from
// 0x80 up match nothing.
bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return isTokenChar(c); });
}

// Refuses control characters except tab, above all CR and LF, which would end a line early. Bytes
// from 0x80 up pass: without the unsigned cast they could compare as negative and look like
// controls.
bool isSafeValue(std::string_view text) {
  return std::ranges::none_of(text, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
  });
}

std::string_view trimmedOws(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Merges repeated headers and comma lists into one lower-case list without empty items: "gzip,
// ,Chunked" gives "gzip" and "chunked".
std::vector<std::string> commaList(const std::vector<std::string>& values) {
  std::vector<std::string> items;
  for (const auto& value : values) {
    std::string_view rest = value;
    while (true) {
      const auto comma = rest.find(',');
      if (auto item = trimmedOws(rest.substr(0, comma)); !item.empty())
        items.push_back(lowerAscii(item));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return items;
}

std::string hostForHeader(const QUrl& url) {
  auto host = url.host(QUrl::FullyEncoded).toStdString();
  // QUrl gives an IPv6 host without brackets; they keep its colons apart from the port's, as in
  // "[::1]:8080".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  if (url.port() != -1) host += ":" + std::to_string(url.port());
  return host;
}

std::string originForm(const QUrl& url) {
  auto target = url.path(QUrl::FullyEncoded).toStdString();
  if (target.empty()) target = "/";
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toStdString();
  return target;
}

// Headers the transport writes itself.
bool isTransportHeader(std::string_view name) {
  for (std::string_view owned : {"host", "connection", "content-length", "transfer-encoding"})
    if (equalsIgnoringCase(name, owned)) return true;
  return false;
}

}  // namespace

std::expected<ResponseHead, std::string> parseResponseHead(std::string_view head) {
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const auto end = head.find('\n');
    auto line = head.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  if (lines.empty()) return std::unexpected("empty answer head");

  ResponseHead parsed;
  const auto status = lines.front();
  // The positions are fixed, as in "HTTP/1.1 200 OK": minor digit at 7, space at 8, code at 9 to
  // 11, space at 12, reason from 13. The size is tested before the indexing; 12 characters are
  // enough because the reason may be missing.
  if (!status.starts_with("HTTP/1.") || status.size() < 12 || status[7] < '0' || status[7] > '9' ||
      status[8] != ' ')
    return std::unexpected("malformed status line");
  const auto code = status.substr(9, 3);
  if (!std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; }) ||
      (status.size() > 12 && status[12] != ' '))
    return std::unexpected("malformed status code");
  std::from_chars(code.data(), code.data() + code.size(), parsed.statusCode);
  if (parsed.statusCode < 100) return std::unexpected("malformed status code");
  if (status.size() > 13) {
    if (!isSafeValue(status.substr(13))) return std::unexpected("malformed status line");
    parsed.reasonPhrase = std::string(status.substr(13));
  }

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto line = lines[i];
    // HeadReader passes the head together with its closing blank line, which arrives here as an
    // empty line.
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return std::unexpected("malformed header line");
    const auto value = trimmedOws(line.substr(colon + 1));
    if (!isSafeValue(value)) return std::unexpected("malformed header value");
    parsed.headers.add(line.substr(0, colon), std::string(value));
  }
  return parsed;
}

qsizetype headEnd(const QByteArray& buffer) {
  const auto crlf = buffer.indexOf("\r\n\r\n");
  const auto lf = buffer.indexOf("\n\n");
  // The blank line that ends first wins; this is crlf + 4 <= lf + 2 in shorter form. In
  // "H\n\nB\r\n\r\n" lf is 1 and crlf is 4, so the head ends at 3 and the later blank line belongs
  // to the body.
  if (crlf >= 0 && (lf < 0 || crlf + 2 <= lf)) return crlf + 4;
  if (lf >= 0) return lf + 2;
  return -1;
}

std::expected<QByteArray, std::string> requestHead(const QByteArray& method, const QUrl& url,
                                                   const HeaderList& headers, qsizetype bodySize,
                                                   bool absoluteForm) {
  if (!isToken(method.toStdString())) return std::unexpected("invalid request method");
  const auto host = hostForHeader(url);
  auto target = originForm(url);
  if (absoluteForm) target = url.scheme().toStdString() + "://" + host + target;
  if (!isSafeValue(target) || target.find(' ') != std::string::npos)
    return std::unexpected("invalid request target");

  std::string head = method.toStdString() + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : headers) {
    if (!isToken(name)) return std::unexpected("invalid header name");
    if (!isSafeValue(value)) return std::unexpected("invalid value of header [" + name + "]");
    // The checks come before this skip, so a malformed Host in the list still fails the request.
    // Skipping keeps such headers from contradicting the lines written here.
    if (isTransportHeader(name)) continue;
    head += name + ": " + value + "\r\n";
  }
  // POST, PUT and PATCH state their length even without a body, as "Content-Length: 0"; an empty
  // GET sends none.
  const bool sendsBody = bodySize > 0 || method == "POST" || method == "PUT" || method == "PATCH";
  if (sendsBody) head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
  head += "Connection: close\r\n\r\n";
  return QByteArray::fromStdString(head);
}

QByteArray connectHead(const QUrl& url) {
  auto host = url.host(QUrl::FullyEncoded).toStdString();
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  const int port = url.port(url.scheme() == "https" ? 443 : 80);
  const auto authority = host + ":" + std::to_string(port);
  return QByteArray::fromStdString("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority +
                                   "\r\n\r\n");
}

BodyDecoder::BodyDecoder(Framing framing, std::int64_t length)
    : framing_(framing), remaining_(length) {
  // A body of no bytes is complete before any feed; otherwise "Content-Length: 0" would count as
  // cut short when the connection closes.
  finished_ = framing == Framing::empty || (framing == Framing::length && length == 0);
}

std::expected<BodyDecoder, std::string> BodyDecoder::forAnswer(const QByteArray& method,
                                                               const ResponseHead& head) {
  const int status = head.statusCode;
  if (method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304)
    return BodyDecoder(Framing::empty);
  // Transfer-encoding overrides content-length. Only a final "chunked" marks where the body ends:
  // "gzip, chunked" is read by chunks, "chunked, gzip" until the close. Other codings are not
  // undone here.
  if (head.headers.contains("transfer-encoding")) {
    const auto codings = commaList(head.headers.values("transfer-encoding"));
    return BodyDecoder(!codings.empty() && codings.back() == "chunked" ? Framing::chunked
                                                                       : Framing::untilClose);
  }
  if (head.headers.contains("content-length")) {
    std::optional<std::int64_t> length;
    // Repeated lengths must agree: "5, 5" gives 5, "5, 6" is an error. The number must use up the
    // whole item, so "5x" fails, and 18 digits always fit 64 bits. A header without items leaves
    // length unset and fails below.
    for (const auto& item : commaList(head.headers.values("content-length"))) {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
      if (error != std::errc{} || end != item.data() + item.size() || value < 0 || item.size() > 18)
        return std::unexpected("malformed content length");
      if (length && *length != value) return std::unexpected("conflicting content lengths");
      length = value;
    }
    if (!length) return std::unexpected("malformed content length");
    return BodyDecoder(Framing::length, *length);
  }
  return BodyDecoder(Framing::untilClose);
}

std::expected<void, std::string> BodyDecoder::feed(const QByteArray& input, QByteArray& body) {
  if (finished_) return {};
  switch (framing_) {
    case Framing::empty:
      return {};
    case Framing::untilClose:
      body += input;
      return {};
    case Framing::length: {
      const auto take = static_cast<qsizetype>(std::min<std::int64_t>(remaining_, input.size()));
      body += input.left(take);
      remaining_ -= take;
      finished_ = remaining_ == 0;
      return {};
    }
    case Framing::chunked:
      pending_ += input;
      return feedChunked(body);
  }
  return {};
}

// Runs a state machine over pending_: size, data, dataEnd and back to size, with a zero size
// leading to trailer. Each pass either consumes bytes or returns, so input may be cut anywhere
// between calls. "4\r\nwiki\r\n0\r\n\r\n" appends "wiki" and finishes at the closing blank line.
std::expected<void, std::string> BodyDecoder::feedChunked(QByteArray& body) {
  auto& input = pending_;
  while (!finished_ && !input.isEmpty()) {
    switch (chunkState_) {
      case ChunkState::size: {
        const auto end = input.indexOf('\n');
        if (end < 0) {
          if (input.size() > kMaxLineSize) return std::unexpected("chunk size line too long");
          return {};
        }
        auto line = std::string_view(input.constData(), static_cast<std::size_t>(end));
        if (line.ends_with('\r')) line.remove_suffix(1);
        // An extension after ';' is ignored, so "1A;x=y" announces 26 bytes. Fifteen hex digits
        // are at most 60 bits, which fits the signed size.
        line = trimmedOws(line.substr(0, line.find(';')));
        if (line.empty() || line.size() > 15) return std::unexpected("malformed chunk size");
        std::int64_t size = 0;
        const auto [last, error] =
            std::from_chars(line.data(), line.data() + line.size(), size, 16);
        if (error != std::errc{} || last != line.data() + line.size() || size < 0)
          return std::unexpected("malformed chunk size");
        // line points into input, so its bytes may go only after the size has been read.
        input.remove(0, end + 1);
        remaining_ = size;
        chunkState_ = size == 0 ? ChunkState::trailer : ChunkState::data;
        break;
      }
      case ChunkState::data: {
        const auto take = static_cast<qsizetype>(std::min<std::int64_t>(remaining_, input.size()));
        body += input.left(take);
        input.remove(0, take);
        remaining_ -= take;
        if (remaining_ == 0) chunkState_ = ChunkState::dataEnd;
        break;
      }
      case ChunkState::dataEnd:
        if (input.startsWith("\r\n")) {
          input.remove(0, 2);
        } else if (input.startsWith('\n')) {
          input.remove(0, 1);
        } else if (input == "\r") {
          // The CR may be the last byte received so far; wait for its LF.
          return {};
        } else {
          return std::unexpected("malformed chunk end");
        }
        chunkState_ = ChunkState::size;
        break;
      case ChunkState::trailer: {
        const auto end = input.indexOf('\n');
        if (trailerBytes_ + (end < 0 ? input.size() : end + 1) > kMaxHeadSize)
          return std::unexpected("trailer section too long");
        if (end < 0) {
          if (input.size() > kMaxLineSize) return std::unexpected("trailer line too long");
          return {};
        }
        const bool blank = end == 0 || (end == 1 && input.at(0) == '\r');
        trailerBytes_ += end + 1;
        input.remove(0, end + 1);
        if (blank) {
          finished_ = true;
          input.clear();
        }
        break;
      }
    }
  }
  return {};
}

std::expected<std::optional<AnswerStart>, std::string> HeadReader::read(QByteArray& input,
                                                                        const QByteArray& method) {
  while (true) {
    const auto end = headEnd(input);
    // headBytes_ grows only by complete heads. Waiting bytes are added for this test but not
    // stored, so a partial head seen by several calls is not counted twice.
    if (headBytes_ + (end < 0 ? input.size() : end) > kMaxHeadSize)
      return std::unexpected("the answer head is too long");
    if (end < 0) return std::nullopt;
    headBytes_ += end;
    auto head =
        parseResponseHead(std::string_view(input.constData(), static_cast<std::size_t>(end)));
    if (!head) return std::unexpected("malformed answer: " + head.error());
    input.remove(0, end);
    // An interim answer is followed by the real one.
    if (head->statusCode >= 100 && head->statusCode < 200 && head->statusCode != 101) continue;
    // A 101 also gets here, as no further head is awaited after it; forAnswer gives it an empty
    // body.
    auto decoder = BodyDecoder::forAnswer(method, *head);
    if (!decoder) return std::unexpected("malformed answer: " + decoder.error());
    return AnswerStart{std::move(*head), std::move(*decoder)};
  }
}

std::expected<void, std::string> BodyDecoder::finishAtClose() {
  // Closing is the regular end only for a body without announced bounds; other framings must have
  // finished already.
  if (framing_ == Framing::untilClose) finished_ = true;
  if (finished_) return {};
  return std::unexpected("the connection closed before the answer was complete");
}

}  // namespace vesk::foundation::wire
