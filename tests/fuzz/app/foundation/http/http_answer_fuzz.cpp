// An answer as a server (or a man in the middle of a plain http:// link) sends it: the head with
// its interim answers, then the body in its framing, cut into reads the way the connection cuts
// it. The first byte picks the request method and the size of the reads.
#include <algorithm>
#include <cstdint>

#include <QByteArray>

#include "http/http_wire.h"

using namespace vesk::foundation::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray method = (data[0] & 1) ? "HEAD" : "GET";
  const qsizetype step = 1 + (data[0] >> 1);
  const QByteArray wire(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  HeadReader reader;
  QByteArray input;
  std::optional<AnswerStart> start;
  QByteArray body;
  qsizetype at = 0;
  while (at < wire.size() && !start) {
    input += wire.mid(at, step);
    at += step;
    auto read = reader.read(input, method);
    if (!read) return 0;
    if (*read) start = std::move(**read);
  }
  if (!start) return 0;
  // The heads taken, interim answers included, are within the limit however the reads fell.
  if (std::min(at, wire.size()) - input.size() > kMaxHeadSize) __builtin_trap();
  if (start->head.statusCode < 100 || start->head.statusCode > 999) __builtin_trap();

  auto fed = start->decoder.feed(input, body);
  for (; fed && at < wire.size(); at += step) fed = start->decoder.feed(wire.mid(at, step), body);
  if (fed) fed = start->decoder.finishAtClose();
  // The body is never more than the bytes that came after the head.
  if (body.size() > wire.size()) __builtin_trap();
  return 0;
}
