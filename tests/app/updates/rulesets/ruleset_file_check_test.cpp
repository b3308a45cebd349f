/*
 * Feeds crafted rule-set files to the file check and compares the exact refusal text, or its
 * absence for a file that must be accepted. The crafted files share one layout, a four-byte prefix
 * of magic and format version followed by a compressed body, and differ from a good one in one
 * respect. Further tests take the parts on their own: the inflate cap, the sink that receives
 * inflated bytes in pieces, and the reader of the rule count. The last test passes the set that
 * comes with the build through the same check.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>

#include <zlib.h>

#include "ruleset_test_support.h"
#include "updates/rulesets/builtin_ruleset_source.h"
#include "updates/rulesets/ruleset_file_check.h"
#include "updates/rulesets/ruleset_manifest.h"

namespace vesk::updates {
namespace {

using testing::leb128;
using testing::rulesetBody;
using testing::rulesetFile;

// Takes ints so that values above 127, such as 0xac, can be listed without a narrowing error where
// char is signed.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// A rule-set file whose body is deflated with `windowBits` (15 zlib, -15 raw, 31 gzip), with a
// preset dictionary when one is given.
QByteArray deflated(const QByteArray& body, int windowBits, const char* dictionary = nullptr) {
  // Zeroed fields make zlib use its own allocator, and must be set before the init call.
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // zlib takes the dictionary after the init and before the first deflate call. With the zlib
  // wrapper the header then says that a dictionary is needed, which is what the check has to
  // notice.
  if (dictionary)
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary),
                         static_cast<uInt>(std::strlen(dictionary)));
  // A single deflate call with Z_FINISH completes the stream only if all output fits here, so pass
  // small bodies; the callers below use two rules.
  QByteArray out(1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Drops the unused rest of the buffer; left in place, it would count as bytes after the stream.
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return QByteArray("SRS\x01") + out;
}

struct Case {
  // Names the case in failure messages, and also picks out the damaged-data case in the test
  // below, so change both together.
  const char* what;
  QByteArray file;
  // The whole refusal text; nullopt means the file must be accepted, except for the damaged-data
  // case.
  std::optional<std::string> refusal;
};

QByteArray valid() { return rulesetFile(rulesetBody(3, "valid")); }

std::vector<Case> cases() {
  const QByteArray good = valid();
  QByteArray badTrailer = good;
  // The last byte belongs to the Adler-32 trailer. With one bit flipped the body still inflates,
  // and the mismatch shows at the very end.
  badTrailer[badTrailer.size() - 1] = static_cast<char>(badTrailer.back() ^ 0x01);
  QByteArray badHeader = good;
  // Byte 4 follows the magic and version and opens the two-byte zlib header. Those two bytes, read
  // as one big-endian number, must divide by 31, and the new value breaks that.
  badHeader[4] = 0x12;
  QByteArray alteredBody = good;
  // The deflate data starts at byte 6, after the prefix and the zlib header, so this hits its
  // third byte and leaves both headers intact.
  alteredBody[8] = static_cast<char>(alteredBody[8] ^ 0x40);
  // Several cases sit on either side of a limit: four bytes are too short while five reach the
  // inflater, and versions 1 and 5 pass while 0 and 6 do not. The bytes 128, 1 declare 128 rules.
  // A body that holds just the count 1 is accepted, so the check reads the declared count and does
  // not look for the rules themselves.
  return {
      {"four bytes", bytes({83, 82, 83, 1}), "too short to be a rule-set"},
      {"empty", QByteArray(), "too short to be a rule-set"},
      {"five bytes reach the inflater", bytes({83, 82, 83, 1, 0x78}),
       "body is incomplete or damaged (checksum mismatch)"},
      {"wrong magic", bytes({83, 82, 84, 1, 0x78, 0x9c, 3, 0, 0, 0, 0, 1}), "not a rule-set file"},
      {"lower-case magic", QByteArray("srs\x01") + good.mid(4), "not a rule-set file"},
      {"version 0", rulesetFile(rulesetBody(1, "v"), 0),
       "format version 0; this build reads 1 to 5"},
      {"version 6", rulesetFile(rulesetBody(1, "v"), 6),
       "format version 6; this build reads 1 to 5"},
      {"version 255", rulesetFile(rulesetBody(1, "v"), 255),
       "format version 255; this build reads 1 to 5"},
      {"version 1", rulesetFile(rulesetBody(1, "v"), 1), std::nullopt},
      {"version 5", rulesetFile(rulesetBody(1, "v"), 5), std::nullopt},
      {"not a zlib header", badHeader, "body does not inflate (incorrect header check)"},
      {"raw deflate", deflated(rulesetBody(2, "raw"), -15),
       "body does not inflate (incorrect header check)"},
      {"gzip", deflated(rulesetBody(2, "gz"), 31),
       "body does not inflate (incorrect header check)"},
      {"preset dictionary", deflated(rulesetBody(2, "dict"), 15, "ruleset dictionary"),
       "body does not inflate (needs a preset dictionary)"},
      {"damaged deflate data", alteredBody, std::nullopt /* checked below */},
      {"altered checksum", badTrailer, "body does not inflate (incorrect data check)"},
      {"checksum cut off", good.left(good.size() - 4),
       "body is incomplete or damaged (checksum mismatch)"},
      {"body cut short", good.left(good.size() - 9),
       "body is incomplete or damaged (checksum mismatch)"},
      {"bytes after the stream", good + QByteArray("tail"),
       "body is incomplete or damaged (checksum mismatch)"},
      {"empty body", rulesetFile(QByteArray()), "body ends before its rule count"},
      {"count never ends",
       rulesetFile(QByteArray(10, static_cast<char>(0x80)) + QByteArray("\x01", 1)),
       "body ends before its rule count"},
      {"count runs out", rulesetFile(bytes({0xff, 0xff})), "body ends before its rule count"},
      {"no rules", rulesetFile(bytes({0, 1, 2})), "body declares no rules"},
      {"128 rules", rulesetFile(bytes({128, 1})), std::nullopt},
      {"one rule and nothing else", rulesetFile(bytes({1})), std::nullopt},
      {"a valid file", good, std::nullopt},
  };
}

TEST(RulesetFileCheckTest, RefusesEachCraftedFile) {
  for (const auto& c : cases()) {
    const auto refusal = verifyRulesetFile(c.file);
    if (std::string(c.what) == "damaged deflate data") {
      // Where the damage lands decides which check sees it first; it is never accepted.
      ASSERT_TRUE(refusal.has_value()) << c.what;
      EXPECT_TRUE(refusal->starts_with("body does not inflate (") ||
                  *refusal == "body is incomplete or damaged (checksum mismatch)")
          << *refusal;
      // Skips the comparison below, which would expect this file to be accepted.
      continue;
    }
    EXPECT_EQ(refusal, c.refusal) << c.what;
  }
}

TEST(RulesetFileCheckTest, TheInflateCapIsExact) {
  // The count (1) and then zeros up to exactly the cap.
  QByteArray body = leb128(1);
  // The count takes one byte, so 16777215 zeros follow it; the cap itself is still allowed.
  body.append(QByteArray(static_cast<qsizetype>(kRulesetBodyCap) - body.size(), '\0'));
  ASSERT_EQ(body.size(), kRulesetBodyCap);
  const QByteArray atCap = rulesetFile(body);
  EXPECT_LT(atCap.size(), 100000);  // a small file that inflates a lot
  EXPECT_EQ(verifyRulesetFile(atCap), std::nullopt);
  // One byte more, 16777217 in all, is the smallest body that must be refused.
  body.append('\0');
  EXPECT_EQ(verifyRulesetFile(rulesetFile(body)), "body inflates past 16777216 bytes");
  // Far past the cap is refused the same way, without inflating it all.
  EXPECT_EQ(verifyRulesetFile(rulesetFile(QByteArray(64 * 1024 * 1024, 'x'))),
            "body inflates past 16777216 bytes");
}

TEST(RulesetFileCheckTest, SinkCountsKeepsTenBytesAndSumsAdler32) {
  RulesetBodySink sink;
  const QByteArray data("Wikipedia");
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                              static_cast<std::size_t>(data.size()));
  // Pieces of 4, 5 and 3 bytes make 12 in all. The kept prefix stops at ten, and its last byte is
  // the W that opens the third piece, so it has to be gathered across calls.
  sink.add(span.first(4));
  sink.add(span.subspan(4));
  sink.add(span.first(3));
  EXPECT_EQ(sink.count(), 12);
  EXPECT_EQ(sink.firstBytes().size(), 10u);
  EXPECT_EQ(sink.firstBytes()[9], 'W');
  const QByteArray all = data + data.left(3);
  // adler32 with a null buffer returns the starting value, 1. Summing the joined bytes in one go
  // must match the sum the sink built up piece by piece.
  EXPECT_EQ(sink.checksum(),
            adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(all.constData()),
                    static_cast<uInt>(all.size())));
  RulesetBodySink wiki;
  wiki.add(span);
  EXPECT_EQ(wiki.checksum(), 0x11E60398u);  // the known Adler-32 of "Wikipedia"
}

// Seven bits per byte, lowest group first, with the high bit set while more bytes follow: 0xac,
// 0x02 is 44 + 2 * 128 = 300. UINT64_MAX needs ten bytes, so it is the longest value that must be
// read. Empty input, or input that ends with the high bit still set, gives no value.
TEST(RulesetFileCheckTest, ReadsUvarints) {
  auto read = [](QByteArray b) {
    return readUvarint(std::span(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                 static_cast<std::size_t>(b.size())));
  };
  EXPECT_EQ(read(bytes({0})), 0u);
  EXPECT_EQ(read(bytes({127})), 127u);
  EXPECT_EQ(read(bytes({128, 1})), 128u);
  EXPECT_EQ(read(bytes({0xac, 0x02})), 300u);
  EXPECT_EQ(read(leb128(UINT64_MAX)), UINT64_MAX);
  EXPECT_EQ(read(bytes({})), std::nullopt);
  EXPECT_EQ(read(bytes({0x80})), std::nullopt);
  EXPECT_EQ(read(QByteArray(10, static_cast<char>(0xff))), std::nullopt);
}

// The set the build generates is one this check accepts, and its MANIFEST lists it exactly.
TEST(RulesetFileCheckTest, TheBuiltInSetPasses) {
  const BuiltInRulesetSource source;
  const auto text = source.loadBuiltInRulesetManifest();
  ASSERT_TRUE(text) << text.error();
  const auto manifest = parseRulesetManifest(*text);
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->schema, 1);
  // An empty list would let the loop below pass without checking a file.
  EXPECT_FALSE(manifest->files.empty());
  for (const auto& file : manifest->files) {
    const auto bytes = source.loadBuiltInRulesetFile(file.name);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(sha256Hex(*bytes), file.sha256) << file.name;
    EXPECT_EQ(bytes->size(), file.size) << file.name;
    EXPECT_EQ(verifyRulesetFile(*bytes), std::nullopt) << file.name;
  }
  // A name outside the set gives no bytes, and neither does a path that climbs out of the folder.
  EXPECT_FALSE(source.loadBuiltInRulesetFile("missing.srs"));
  EXPECT_FALSE(source.loadBuiltInRulesetFile("../MANIFEST"));
}

}  // namespace
}  // namespace vesk::updates
