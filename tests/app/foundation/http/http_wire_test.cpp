#include <gtest/gtest.h>

#include "http/http_wire.h"

namespace vesk::foundation::wire {
namespace {

TEST(HttpWireTest, ParsesAHeadKeepingRepeatedHeadersApart) {
  const auto head = parseResponseHead(
      "HTTP/1.1 503 Service Unavailable\r\nX-Multi: a\r\nContent-Type:  text/plain \r\n"
      "x-multi: b, c\r\nEmpty:\r\n");
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(head->statusCode, 503);
  EXPECT_EQ(head->reasonPhrase, "Service Unavailable");
  EXPECT_EQ(head->headers.values("X-MULTI"), (std::vector<std::string>{"a", "b, c"}));
  EXPECT_EQ(head->headers.value("x-multi"), std::nullopt);
  EXPECT_EQ(head->headers.value("content-type"), "text/plain");
  EXPECT_EQ(head->headers.value("empty"), "");
  EXPECT_EQ(head->headers.entries().front().name, "x-multi");
}

TEST(HttpWireTest, StatusLineWithoutReason) {
  for (const auto* line : {"HTTP/1.1 440", "HTTP/1.1 440 ", "HTTP/1.0 440 Login Time-out"}) {
    const auto head = parseResponseHead(line);
    ASSERT_TRUE(head) << line;
    EXPECT_EQ(head->statusCode, 440);
  }
}

TEST(HttpWireTest, MalformedHeadsAreErrors) {
  for (const auto* text : {"", "garbage", "HTTP/2 200 OK", "HTTP/1.1 20 OK", "HTTP/1.1 200OK",
                           "HTTP/1.1 abc OK", "HTTP/1.1 200 OK\r\nNo colon here",
                           "HTTP/1.1 200 OK\r\nName : value", "HTTP/1.1 200 OK\r\n folded: line",
                           "HTTP/1.1 200 OK\r\nBad\x01Name: v", "HTTP/1.1 200 OK\r\nName: a\x7f"}) {
    EXPECT_FALSE(parseResponseHead(text)) << text;
  }
}

TEST(HttpWireTest, HeadEnd) {
  EXPECT_EQ(headEnd("HTTP/1.1 200 OK\r\n\r\nbody"), 19);
  EXPECT_EQ(headEnd("HTTP/1.1 200 OK\n\nbody"), 17);
  EXPECT_EQ(headEnd("HTTP/1.1 200 OK\r\nA: b\r\n"), -1);
}

ResponseHead headWith(int status, HeaderList headers) {
  ResponseHead head;
  head.statusCode = status;
  for (const auto& [name, value] : headers) head.headers.add(name, value);
  return head;
}

struct BodyCase {
  std::string name;
  QByteArray method;
  int status;
  HeaderList headers;
  QByteArray wire;
  bool closes;                         // the connection closes after `wire`
  std::optional<QByteArray> expected;  // none: an error
};

class BodyDecoderTest : public ::testing::TestWithParam<BodyCase> {};

// Feeds the wire bytes one at a time and all at once: both give the same body.
TEST_P(BodyDecoderTest, DecodesOrRefuses) {
  const auto& c = GetParam();
  for (const bool byteByByte : {false, true}) {
    auto decoder = BodyDecoder::forAnswer(c.method, headWith(c.status, c.headers));
    QByteArray body;
    bool failed = !decoder;
    if (decoder) {
      const qsizetype step = byteByByte ? 1 : std::max<qsizetype>(1, c.wire.size());
      for (qsizetype i = 0; i < c.wire.size() && !failed; i += step) {
        auto input = c.wire.mid(i, step);
        failed = !decoder->feed(input, body);
      }
      if (!failed && c.closes) failed = !decoder->finishAtClose();
      if (!failed && !c.closes) failed = !decoder->finished();
    }
    if (c.expected) {
      EXPECT_FALSE(failed) << "byte by byte: " << byteByByte;
      EXPECT_EQ(body, *c.expected) << "byte by byte: " << byteByByte;
    } else {
      EXPECT_TRUE(failed) << "byte by byte: " << byteByByte;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyDecoderTest,
    ::testing::Values(
        BodyCase{"Length", "GET", 200, {{"Content-Length", "5"}}, "helloEXTRA", false, "hello"},
        BodyCase{"ZeroLength", "GET", 200, {{"Content-Length", "0"}}, "", false, ""},
        BodyCase{"RepeatedEqualLengths",
                 "GET",
                 200,
                 {{"Content-Length", "3"}, {"Content-Length", "3"}},
                 "abc",
                 false,
                 "abc"},
        BodyCase{"ConflictingLengths",
                 "GET",
                 200,
                 {{"Content-Length", "3"}, {"Content-Length", "4"}},
                 "abcd",
                 false,
                 std::nullopt},
        BodyCase{"NegativeLength", "GET", 200, {{"Content-Length", "-1"}}, "", false, std::nullopt},
        BodyCase{
            "LengthCutShort", "GET", 200, {{"Content-Length", "10"}}, "abc", true, std::nullopt},
        BodyCase{"Chunked",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\n",
                 false,
                 "hello world"},
        BodyCase{"ChunkedWinsOverLength",
                 "GET",
                 200,
                 {{"Content-Length", "2"}, {"Transfer-Encoding", "gzip, chunked"}},
                 "3\r\nabc\r\n0\r\n\r\n",
                 false,
                 "abc"},
        BodyCase{"ChunkSizeNotHex",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "zz\r\nabc\r\n0\r\n\r\n",
                 false,
                 std::nullopt},
        BodyCase{"ChunkSizeTooLarge",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "ffffffffffffffff\r\n",
                 false,
                 std::nullopt},
        BodyCase{"ChunkWithoutItsEnd",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "3\r\nabcX\r\n",
                 false,
                 std::nullopt},
        BodyCase{"ChunkedCutShort",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "5\r\nhel",
                 true,
                 std::nullopt},
        // Trailer lines are a head of their own, with its limit, even when they do end.
        BodyCase{"TrailersOverTheHeadLimit",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "3\r\nabc\r\n0\r\n" + QByteArray("X-Trailer: more\r\n").repeated(4200) + "\r\n",
                 false,
                 std::nullopt},
        BodyCase{"ManyTrailersWithinTheLimit",
                 "GET",
                 200,
                 {{"Transfer-Encoding", "chunked"}},
                 "3\r\nabc\r\n0\r\n" + QByteArray("X-Trailer: more\r\n").repeated(3000) + "\r\n",
                 false,
                 "abc"},
        BodyCase{"UntilClose", "GET", 200, {}, "all of it", true, "all of it"},
        BodyCase{"HeadHasNoBody", "HEAD", 200, {{"Content-Length", "5"}}, "", false, ""},
        BodyCase{"NoContentHasNoBody", "GET", 204, {}, "", false, ""},
        BodyCase{"NotModifiedHasNoBody", "GET", 304, {{"Content-Length", "9"}}, "", false, ""}),
    [](const auto& info) { return info.param.name; });

TEST(HttpWireTest, RequestHeadInOriginAndAbsoluteForm) {
  const QUrl url("http://user:secret@127.0.0.1:8080/sub/a%20b?x=1&y=%2F#frag");
  const HeaderList headers{{"User-Agent", "UA"}, {"Host", "evil"}, {"connection", "keep-alive"}};
  const auto origin = requestHead("GET", url, headers, 0, false);
  ASSERT_TRUE(origin);
  EXPECT_EQ(*origin,
            "GET /sub/a%20b?x=1&y=%2F HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: UA\r\n"
            "Connection: close\r\n\r\n");
  const auto absolute = requestHead("POST", url, {}, 3, true);
  ASSERT_TRUE(absolute);
  EXPECT_EQ(*absolute,
            "POST http://127.0.0.1:8080/sub/a%20b?x=1&y=%2F HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
            "Content-Length: 3\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(connectHead(QUrl("https://user:secret@example.com/x")),
            "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n");
  EXPECT_EQ(*requestHead("GET", QUrl("http://[::1]/"), {}, 0, false),
            "GET / HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n");
}

TEST(HttpWireTest, HeadersThatWouldBreakTheMessageAreRefused) {
  const QUrl url("http://example.com/");
  EXPECT_FALSE(requestHead("GET", url, {{"X-A", "a\r\nX-Injected: 1"}}, 0, false));
  EXPECT_FALSE(requestHead("GET", url, {{"X-A", std::string("a\0b", 3)}}, 0, false));
  EXPECT_FALSE(requestHead("GET", url, {{"X A", "v"}}, 0, false));
  EXPECT_FALSE(requestHead("GET", url, {{"", "v"}}, 0, false));
  EXPECT_FALSE(requestHead("GE T", url, {}, 0, false));
  EXPECT_TRUE(requestHead("GET", url, {{"X-A", "tab\tinside"}}, 0, false));
}

}  // namespace
}  // namespace vesk::foundation::wire
