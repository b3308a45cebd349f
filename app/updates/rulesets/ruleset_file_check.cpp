/*
 * Checks a rule-set file without holding its inflated body. The header is tested first, then the
 * rest is inflated in pieces into a sink that counts, sums and keeps the opening bytes. The
 * checksum and the rule count are read from the sink only after the inflater has accepted the
 * data.
 */
#include "updates/rulesets/ruleset_file_check.h"

#include <vector>

#include <zlib.h>

namespace vesk::updates {

namespace {

constexpr std::uint32_t kAdlerBase = 65521;

// Frees the inflater on every return and throw, but only once its setup succeeded.
struct Inflater {
  z_stream stream{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

std::string inflaterMessage(const z_stream& stream, int code) {
  return stream.msg ? stream.msg : zError(code);
}

// Inflates the body into `sink`, fed in one piece. A refusal text, or none when the inflater took
// it without complaint; a stream cut short is left to the checksum test that follows.
std::optional<std::string> inflateInto(std::span<const std::uint8_t> body, RulesetBodySink& sink) {
  Inflater inflater;
  // Window bits 15: a zlib stream, neither raw deflate nor gzip.
  const int opened = inflateInit2(&inflater.stream, 15);
  if (opened != Z_OK) throw RulesetInflaterError(inflaterMessage(inflater.stream, opened));
  inflater.open = true;
  // zlib's input pointer is not const by default, though inflate does not write through it.
  inflater.stream.next_in = const_cast<Bytef*>(body.data());
  inflater.stream.avail_in = static_cast<uInt>(body.size());
  std::vector<std::uint8_t> out(65536);
  for (;;) {
    inflater.stream.next_out = out.data();
    inflater.stream.avail_out = static_cast<uInt>(out.size());
    const int code = inflate(&inflater.stream, Z_NO_FLUSH);
    if (code == Z_NEED_DICT) return "body does not inflate (needs a preset dictionary)";
    if (code == Z_DATA_ERROR)
      return "body does not inflate (" + inflaterMessage(inflater.stream, code) + ")";
    // Z_BUF_ERROR only says that no progress was possible, as when the input has run out, so it
    // ends the loop below instead of counting as a failure.
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
      throw RulesetInflaterError(inflaterMessage(inflater.stream, code));
    const std::size_t produced = out.size() - inflater.stream.avail_out;
    try {
      sink.add(std::span(out.data(), produced));
    } catch (const RulesetBodyTooLarge&) {
      return "body inflates past " + std::to_string(kRulesetBodyCap) + " bytes";
    }
    if (code == Z_STREAM_END || code == Z_BUF_ERROR) break;
    // With the input used up and room left in the output, nothing is pending. A full output buffer
    // may hide more, so that case goes round again.
    if (inflater.stream.avail_in == 0 && inflater.stream.avail_out != 0) break;
  }
  sink.close();
  return std::nullopt;
}

}  // namespace

void RulesetBodySink::add(std::span<const std::uint8_t> chunk) {
  count_ += static_cast<std::int64_t>(chunk.size());
  if (count_ > kRulesetBodyCap) throw RulesetBodyTooLarge{};
  for (std::size_t i = 0; i < chunk.size() && firstBytes_.size() < 10; ++i)
    firstBytes_.push_back(chunk[i]);
  for (const std::uint8_t byte : chunk) {
    // Reducing at each byte keeps both sums under 65521, so each fits its 16 bits of the checksum.
    // The single byte 97 gives 98 and 98, or 0x00620062.
    low_ = (low_ + byte) % kAdlerBase;
    high_ = (high_ + low_) % kAdlerBase;
  }
}

std::optional<std::uint64_t> readUvarint(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (const std::uint8_t byte : bytes) {
    // Seven bits a byte, lowest first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
    shift += 7;
    if (shift > 63) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> verifyRulesetFile(const QByteArray& file) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file.constData()),
                               static_cast<std::size_t>(file.size()));
  // Four header bytes and at least one of body; the indexing, subspan(4) and last(4) below rely on
  // it.
  if (bytes.size() < 5) return "too short to be a rule-set";
  if (bytes[0] != 83 || bytes[1] != 82 || bytes[2] != 83) return "not a rule-set file";
  if (bytes[3] < 1 || bytes[3] > 5)
    return "format version " + std::to_string(bytes[3]) + "; this build reads 1 to 5";
  RulesetBodySink sink;
  if (auto refusal = inflateInto(bytes.subspan(4), sink)) return refusal;
  const auto tail = bytes.last(4);
  // Big-endian, as zlib writes it. Read from the end of the file, so after a cut or an append
  // other bytes stand here than the stream's own checksum.
  const std::uint32_t declared = (std::uint32_t{tail[0]} << 24) | (std::uint32_t{tail[1]} << 16) |
                                 (std::uint32_t{tail[2]} << 8) | std::uint32_t{tail[3]};
  if (declared != sink.checksum()) return "body is incomplete or damaged (checksum mismatch)";
  // Ten bytes are enough: nine carry 63 bits and the tenth the last one.
  const auto count = readUvarint(sink.firstBytes());
  if (!count) return "body ends before its rule count";
  if (*count == 0) return "body declares no rules";
  return std::nullopt;
}

}  // namespace vesk::updates
