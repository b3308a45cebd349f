/*
 * Checks which texts count as web addresses, with one list that must pass and one that must not.
 */
#include <gtest/gtest.h>

#include "profiles/parse/url_check.h"

namespace vesk::profiles {
namespace {

TEST(UrlCheckTest, AcceptsWebAddressesWithAHostOfTwoLabelsOrAnIpAddress) {
  // Outer blanks, upper case, a port, user info and non-Latin hosts are all accepted.
  for (const auto* url : {"https://vesk.test/support", " HTTP://Example.COM ",
                          "ftp://files.example.org", "https://192.168.1.1:8443/x",
                          "https://user:pw@host.example/a?b#c", "https://пример.рф/путь"})
    EXPECT_TRUE(isUrl(url)) << url;
}

TEST(UrlCheckTest, RefusesEverythingElse) {
  // "host.x" has two labels and is still refused, as is a blank inside the host.
  for (const auto* url : {"", "vesk.test/support", "mailto:help@vesk.test", "https://localhost/",
                          "https://host.x/", "javascript:alert(1)", "https://exa mple.com"})
    EXPECT_FALSE(isUrl(url)) << url;
}

}  // namespace
}  // namespace vesk::profiles
