/*
 * Pins down how the head of a proxy request is read. CONNECT yields a tunnel to a host and port,
 * and an absolute http URI yields a host, a port and a rewritten head to send on. Heads that can't
 * be served yield an error with the HTTP status to answer, and proxyAnswer builds such an answer's
 * text.
 */
#include "proxy_request.h"

#include <gtest/gtest.h>

namespace vesk::standin_core {
namespace {

TEST(ProxyRequestTest, ConnectAsksForATunnel) {
  const auto request = parseProxyRequest("CONNECT example.test:443 HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(request->tunnel);
  EXPECT_EQ(request->host, "example.test");
  EXPECT_EQ(request->port, 443);
  // The brackets keep the address's own colons apart from the one before the port, and are
  // stripped from the host.
  const auto v6 = parseProxyRequest("CONNECT [::1]:8443 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(v6.has_value());
  EXPECT_EQ(v6->host, "::1");
}

TEST(ProxyRequestTest, AbsoluteUrisAreRewrittenToTheOriginForm) {
  const struct {
    const char* head;
    const char* host;
    int port;
    // The head expected to go to the server: user info and the client's connection headers are
    // gone, and one "Connection: close" ends it. A missing Host is built from the URI, port
    // included, and an empty path becomes "/", so "?x" turns into "/?x".
    const char* forward;
  } cases[] = {
      {"GET http://example.test/a/b?c=1 HTTP/1.1\r\nHost: example.test\r\n"
       "Proxy-Connection: keep-alive\r\nConnection: keep-alive\r\nUser-Agent: t\r\n\r\n",
       "example.test", 80,
       "GET /a/b?c=1 HTTP/1.1\r\nHost: example.test\r\nUser-Agent: t\r\nConnection: close\r\n\r\n"},
      {"POST HTTP://user:pw@example.test:8080 HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
       "example.test", 8080,
       "POST / HTTP/1.0\r\nContent-Length: 0\r\nHost: example.test:8080\r\nConnection: "
       "close\r\n\r\n"},
      {"GET http://[::1]:81?x HTTP/1.1\r\nHost: [::1]:81\r\n\r\n", "::1", 81,
       "GET /?x HTTP/1.1\r\nHost: [::1]:81\r\nConnection: close\r\n\r\n"},
      {"GET http://[::1]/ HTTP/1.1\r\nHost: h\r\n\r\n", "::1", 80,
       "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto request = parseProxyRequest(c.head);
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->tunnel);
    EXPECT_EQ(request->host, c.host);
    EXPECT_EQ(request->port, c.port);
    EXPECT_EQ(request->forwardHead, c.forward);
  }
}

TEST(ProxyRequestTest, RefusesWhatItCannotForward) {
  const struct {
    const char* head;
    // 400 marks a malformed head or a target that isn't absolute; 501 marks a well-formed URI
    // whose scheme isn't forwarded. CONNECT has no default port, unlike http with its 80, and
    // 99999 is above the limit of 65535.
    int status;
  } cases[] = {
      {"\r\n\r\n", 400},
      {"GET\r\n\r\n", 400},
      {"GET /local HTTP/1.1\r\n\r\n", 400},
      {"GET https://example.test/ HTTP/1.1\r\n\r\n", 501},
      {"GET http:/// HTTP/1.1\r\n\r\n", 400},
      {"GET http://h/ SPDY/3\r\n\r\n", 400},
      {"GET http://h/ HTTP/1.1\r\nbroken header\r\n\r\n", 400},
      {"CONNECT example.test HTTP/1.1\r\n\r\n", 400},
      {"CONNECT example.test:99999 HTTP/1.1\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const auto request = parseProxyRequest(c.head);
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error().status, c.status);
  }
}

TEST(ProxyRequestTest, AnswersCloseTheConnection) {
  // The body is the reason plus a newline, so the length is 11 + 1 = 12.
  EXPECT_EQ(proxyAnswer(502, "Bad Gateway"),
            "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/plain\r\nContent-Length: "
            "12\r\nConnection: close\r\n\r\nBad Gateway\n");
}

}  // namespace
}  // namespace vesk::standin_core
