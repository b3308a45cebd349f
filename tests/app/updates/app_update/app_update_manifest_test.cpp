/*
 * Checks how a manifest is parsed, which message each refusal gives, and how an accepted manifest
 * is written out again. The table cases each start from the same valid manifest, apply one change
 * and compare the outcome with the exact message, or with acceptance where no message is given.
 * Two further tests cover what single changes cannot show: which of two bad fields is named, and
 * that the JSON and text forms keep the key order and contents.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app_update_test_support.h"
#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {
namespace {

using Json = nlohmann::ordered_json;
using foundation::textOf;
using testing::validManifestJson;

// One row of the table: `change` edits a fresh valid manifest in place, and `refusal` must equal
// the parser's message in full. `name` also becomes part of the test's name.
struct ManifestCase {
  const char* name;
  std::function<void(Json&)> change;
  // Empty: accepted.
  const char* refusal;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const ManifestCase& item, std::ostream* out) { *out << item.name; }

// Repeats any character 64 times, the length of a SHA-256 in hex, so a case can keep the length
// right and get just the character wrong, as with 'g' or 'A'.
std::string hex64(char digit) { return std::string(64, digit); }

const ManifestCase kCases[] = {
    {"Valid", [](Json&) {}, ""},
    {"SchemaMissing", [](Json& m) { m.erase("schema"); },
     "schema is missing or has the wrong type"},
    {"SchemaReal", [](Json& m) { m["schema"] = 1.0; }, "schema is missing or has the wrong type"},
    {"SchemaText", [](Json& m) { m["schema"] = "1"; }, "schema is missing or has the wrong type"},
    {"Schema2", [](Json& m) { m["schema"] = 2; }, "schema 2 is not supported"},
    {"Schema0", [](Json& m) { m["schema"] = 0; }, "schema 0 is not supported"},
    {"PlatformNumber", [](Json& m) { m["platform"] = 1; },
     "platform is missing or has the wrong type"},
    {"ChannelNull", [](Json& m) { m["channel"] = nullptr; },
     "channel is missing or has the wrong type"},
    {"VersionMissing", [](Json& m) { m.erase("version"); },
     "version is missing or has the wrong type"},
    {"VersionEmpty", [](Json& m) { m["version"] = ""; }, "version is malformed"},
    {"Version32", [](Json& m) { m["version"] = std::string(32, '9'); }, ""},
    {"Version33", [](Json& m) { m["version"] = std::string(33, '9'); }, "version is malformed"},
    // Counted in UTF-16 code units: 16 characters outside the basic plane are 32 units.
    {"Version16Astral",
     [](Json& m) {
       // Each character takes four bytes in UTF-8 and two UTF-16 units, so this text is 64 bytes
       // but 32 units. A limit of 32 counted in bytes would refuse it.
       std::string text;
       for (int i = 0; i < 16; ++i) text += "\xF0\x9F\x98\x80";
       m["version"] = text;
     },
     ""},
    {"Version17Astral",
     [](Json& m) {
       // 17 characters make 34 units, over the limit of 32. Counting whole characters would let
       // this one through.
       std::string text;
       for (int i = 0; i < 17; ++i) text += "\xF0\x9F\x98\x80";
       m["version"] = text;
     },
     "version is malformed"},
    {"BuildReal", [](Json& m) { m["build"] = 120.0; }, "build is missing or has the wrong type"},
    {"BuildBeyond64Bits", [](Json& m) { m["build"] = 18446744073709551615ull; },
     "build is missing or has the wrong type"},
    {"BuildZero", [](Json& m) { m["build"] = 0; }, "build must be positive"},
    {"BuildNegative", [](Json& m) { m["build"] = -5; }, "build must be positive"},
    {"PublishedAtNumber", [](Json& m) { m["published_at"] = 1736931600; },
     "published_at is missing or has the wrong type"},
    {"PublishedAtFraction", [](Json& m) { m["published_at"] = "2026-01-15T09:00:00.5Z"; },
     "published_at is not a UTC timestamp"},
    {"PublishedAtOffset", [](Json& m) { m["published_at"] = "2026-01-15T09:00:00+00:00"; },
     "published_at is not a UTC timestamp"},
    {"PublishedAtNoZone", [](Json& m) { m["published_at"] = "2026-01-15T09:00:00"; },
     "published_at is not a UTC timestamp"},
    {"PublishedAtMonth13", [](Json& m) { m["published_at"] = "2026-13-15T09:00:00Z"; },
     "published_at is not a UTC timestamp"},
    {"PublishedAtSecond60", [](Json& m) { m["published_at"] = "2026-01-15T09:00:60Z"; },
     "published_at is not a UTC timestamp"},
    {"ImportantText", [](Json& m) { m["important"] = "true"; },
     "important is missing or has the wrong type"},
    {"InstallerMissing", [](Json& m) { m.erase("installer"); },
     "installer is missing or has the wrong type"},
    {"InstallerArray", [](Json& m) { m["installer"] = Json::array(); },
     "installer is missing or has the wrong type"},
    {"PathNumber", [](Json& m) { m["installer"]["path"] = 5; },
     "path is missing or has the wrong type"},
    {"PathOtherName", [](Json& m) { m["installer"]["path"] = "app/windows/Vesk_VPN-1.2.0.exe"; },
     ""},
    {"PathFurtherFolder", [](Json& m) { m["installer"]["path"] = "app/windows/x/setup.exe"; },
     "installer path is not a single .exe under app/windows/"},
    {"PathUpperCaseExe", [](Json& m) { m["installer"]["path"] = "app/windows/setup.EXE"; },
     "installer path is not a single .exe under app/windows/"},
    {"PathNotExe", [](Json& m) { m["installer"]["path"] = "app/windows/setup.msi"; },
     "installer path is not a single .exe under app/windows/"},
    {"PathDotDot", [](Json& m) { m["installer"]["path"] = "app/windows/..setup.exe"; },
     "installer path is not a single .exe under app/windows/"},
    {"PathAbsolute", [](Json& m) { m["installer"]["path"] = "/app/windows/setup.exe"; },
     "installer path is not a single .exe under app/windows/"},
    {"PathOtherPlatform", [](Json& m) { m["installer"]["path"] = "app/linux/setup.exe"; },
     "installer path is not a single .exe under app/windows/"},
    {"SizeReal", [](Json& m) { m["installer"]["size"] = 1000.0; },
     "size is missing or has the wrong type"},
    {"SizeZero", [](Json& m) { m["installer"]["size"] = 0; }, "installer size is out of range"},
    {"SizeLargest", [](Json& m) { m["installer"]["size"] = 157286400; }, ""},
    {"SizeOneMore", [](Json& m) { m["installer"]["size"] = 157286401; },
     "installer size is out of range"},
    {"Sha256Missing", [](Json& m) { m["installer"].erase("sha256"); },
     "sha256 is missing or has the wrong type"},
    {"Sha256UpperCase", [](Json& m) { m["installer"]["sha256"] = hex64('A'); },
     "installer sha256 is malformed"},
    {"Sha256Short", [](Json& m) { m["installer"]["sha256"] = hex64('a').substr(1); },
     "installer sha256 is malformed"},
    {"Sha256NotHex", [](Json& m) { m["installer"]["sha256"] = hex64('g'); },
     "installer sha256 is malformed"},
};

class ManifestParseTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestParseTest, ChecksEachFieldInItsOrder) {
  Json manifest = validManifestJson();
  GetParam().change(manifest);
  // Going through text turns the ordered JSON into the plain kind the parser is given. Number
  // types survive it: 1.0 is written as "1.0" and read back as a real number, so the cases with
  // real numbers still test what they mean to.
  const auto parsed = parseUpdateManifest(nlohmann::json::parse(manifest.dump()));
  if (std::string(GetParam().refusal).empty()) {
    // The streamed message is evaluated just when the expectation fails, so `error()` is not read
    // from a successful result.
    EXPECT_TRUE(parsed) << parsed.error().message;
  } else {
    // Stops the test if the manifest was accepted, since there is then no error to read below.
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, GetParam().refusal);
  }
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, which
// limits what a case may be called.
INSTANTIATE_TEST_SUITE_P(Fields, ManifestParseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestParseOrderTest, TheFirstFailingFieldIsNamed) {
  Json manifest = validManifestJson();
  // Both values are refused when they stand alone in the table, so the message shows that the
  // build is checked before the installer's size.
  manifest["build"] = 0;
  manifest["installer"]["size"] = 0;
  EXPECT_EQ(parseUpdateManifest(nlohmann::json::parse(manifest.dump())).error().message,
            "build must be positive");
}

TEST(ManifestFormTest, TheJsonFormWritesTheKeysInOrderAndReadsBack) {
  const auto parsed = parseUpdateManifest(nlohmann::json::parse(validManifestJson().dump()));
  ASSERT_TRUE(parsed);
  // Comparing the dumps also compares key order, because `ordered_json` keeps keys as inserted.
  // The plain JSON type sorts them, so the manifest's own order has to come from `toJson`.
  EXPECT_EQ(parsed->toJson().dump(), validManifestJson().dump());
  EXPECT_EQ(parseUpdateManifest(nlohmann::json::parse(parsed->toJson().dump())), parsed);
  EXPECT_EQ(parsed->installerFileName(), "setup.exe");
  // The time and the digest are taken from the parsed value, so this pins the layout and the other
  // fields without repeating those two.
  EXPECT_EQ(textOf(*parsed),
            "AppUpdateManifest(schema: 1, platform: windows, channel: stable, version: 1.2.0, "
            "build: 120, publishedAt: " +
                textOf(parsed->publishedAt) +
                ", important: false, installer: InstallerInfo(path: app/windows/setup.exe, size: "
                "1000, sha256: " +
                parsed->installer.sha256 + "))");
}

}  // namespace
}  // namespace vesk::updates
