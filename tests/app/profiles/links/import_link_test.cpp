#include <gtest/gtest.h>

#include <ostream>

#include "link_test_support.h"
#include "profiles/links/import_link.h"

namespace vesk::profiles {
namespace {

using test::linkWriter;

VeskLinkDecodeResult rejected(VeskLinkRejection reason) { return VeskLinkRejected{reason}; }
VeskLinkDecodeResult decoded(std::string url) { return VeskLinkDecoded{std::move(url)}; }

const std::string kAddress = "https://sub.example/s";

TEST(ImportLinkTest, DecodesALinkWithBlanksOrLineBreaksAroundIt) {
  const auto link = linkWriter().importLink(kAddress);
  EXPECT_EQ(parseImportLink(link), decoded(kAddress));
  EXPECT_EQ(parseImportLink("  \n" + link + "\r\n\t"), decoded(kAddress));
}

TEST(ImportLinkTest, SchemeAndHostInCapitalsDecodeLikeTheLowerCaseForm) {
  const auto payload = linkWriter().payload(kAddress);
  EXPECT_EQ(parseImportLink("VESK://IMPORT/" + payload), decoded(kAddress));
}

TEST(ImportLinkTest, AQueryOrFragmentIsNotPartOfThePayload) {
  const auto payload = linkWriter().payload(kAddress);
  EXPECT_EQ(parseImportLink("vesk://import/" + payload + "?utm=x#top"), decoded(kAddress));
}

struct LinkCase {
  const char* name;
  std::string text;
  VeskLinkDecodeResult expected;
};

// Cases print as their names in test lists.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ImportLinkRejectionTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ImportLinkRejectionTest, RejectsTheText) {
  EXPECT_EQ(parseImportLink(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ImportLinkRejectionTest,
    ::testing::Values(
        LinkCase{"Empty", "", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"PlainAddress", "https://sub.example/s",
                 rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"HttpsWithHostImport", "https://import/AAAA",
                 rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"NoAuthority", "vesk:import/AAAA", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"OtherHost", "vesk://export/AAAA", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"NoScheme", "//import/AAAA", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"BlankInside", "vesk://import/AA AA", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"BrokenEscape", "vesk://import/AA%zz", rejected(VeskLinkRejection::notAVeskLink)},
        LinkCase{"NothingAfterImport", "vesk://import/", rejected(VeskLinkRejection::empty)},
        LinkCase{"NoPathAtAll", "vesk://import", rejected(VeskLinkRejection::empty)},
        LinkCase{"NotBase64", "vesk://import/%41%41%41%41",
                 rejected(VeskLinkRejection::badBase64)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportLinkTest, AnEmptyPathIsEmptyEvenWithoutAKey) {
  EXPECT_EQ(parseImportLink("vesk://import/", test::noKey()), rejected(VeskLinkRejection::empty));
  EXPECT_EQ(parseImportLink("vesk://import/AAAA", test::noKey()),
            rejected(VeskLinkRejection::keyUnavailable));
}

TEST(ImportLinkTest, LogLinesGetTheHostOfAnAddressOnly) {
  EXPECT_EQ(hostOrUnknown("https://user:secret@Sub.Example:8443/s?token=1"), "sub.example");
  EXPECT_EQ(hostOrUnknown("not an address"), "?");
  EXPECT_EQ(hostOrUnknown("https:///path"), "?");
}

}  // namespace
}  // namespace vesk::profiles
