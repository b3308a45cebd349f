/*
 * Parses, writes, prints and compares rule-set manifests on literal JSON and hand-built records,
 * with no disk or network involved. parseRulesetManifest turns text into a manifest or an error
 * and applies the name check on the way, so a manifest that parsed holds plain file names.
 * encodeRulesetManifest goes the other way, and its output must read back as an equal record.
 * Sizes and the form of a digest pass the parser unjudged; the update plan rules on them later.
 */
#include <gtest/gtest.h>

#include "records/record.h"
#include "updates/rulesets/ruleset_manifest.h"

namespace vesk::updates {
namespace {

// Numbers lose their fraction toward zero, so 2.7 becomes 2 and 12.9 becomes 12, and a digest
// keeps its case, "AB" staying "AB". The unknown member "extra" is passed over, and a null size
// reads like a missing one.
TEST(RulesetManifestTest, ReadsTheJsonForm) {
  const auto manifest = parseRulesetManifest(R"({"schema": 2.7, "version": "2025-03-01",
      "fetched_at": "2025-03-01T10:00:00Z", "extra": [1],
      "files": [{"name": "a.srs", "sha256": "AB", "size": 12.9},
                {"name": "b.srs", "sha256": "cd", "size": null}, {"name": "c.srs", "sha256": "ef"}]})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->schema, 2);
  EXPECT_EQ(manifest->version, "2025-03-01");
  EXPECT_EQ(manifest->fetchedAt, "2025-03-01T10:00:00Z");
  ASSERT_EQ(manifest->manifestFiles().size(), 3u);
  EXPECT_EQ(manifest->files[0], (RulesetManifestFile{"a.srs", "AB", 12}));
  EXPECT_EQ(manifest->files[1], (RulesetManifestFile{"b.srs", "cd", std::nullopt}));
  EXPECT_EQ(manifest->files[2].size, std::nullopt);
  // The view is the record's own list.
  EXPECT_EQ(manifest->manifestFiles().data(), manifest->files.data());
}

TEST(RulesetManifestTest, SchemaDefaultsToOne) {
  EXPECT_EQ(parseRulesetManifest(R"({"version": "v", "files": []})")->schema, 1);
  EXPECT_EQ(parseRulesetManifest(R"({"schema": null, "version": "v", "files": []})")->schema, 1);
  // Truncation goes toward zero; rounding down would give -2.
  EXPECT_EQ(parseRulesetManifest(R"({"schema": -1.5, "version": "v", "files": []})")->schema, -1);
  // 1e300 does not fit in 64 bits, and a plain conversion would be undefined, so the value stops
  // at INT64_MAX.
  EXPECT_EQ(parseRulesetManifest(R"({"schema": 1e300, "version": "v", "files": []})")->schema,
            INT64_MAX);
}

// Version and files are required, and one bad entry fails the whole manifest. A wrong type is
// refused and not converted: the size "1" given as text does not become 1.
TEST(RulesetManifestTest, RefusesOtherShapes) {
  for (const char* text : {
           "",
           "not json",
           "[]",
           "1",
           R"({"version": 3, "files": []})",
           R"({"files": []})",
           R"({"version": "v"})",
           R"({"version": "v", "files": {}})",
           R"({"version": "v", "files": [1]})",
           R"({"version": "v", "files": [{"sha256": "a"}]})",
           R"({"version": "v", "files": [{"name": "a", "sha256": 1}]})",
           R"({"version": "v", "files": [{"name": "a", "sha256": "b", "size": "1"}]})",
           R"({"schema": "1", "version": "v", "files": []})",
           R"({"version": "v", "fetched_at": 5, "files": []})",
       })
    EXPECT_FALSE(parseRulesetManifest(text)) << text;
}

// A listed name never leads out of the set's folder, nor over the store's own files.
TEST(RulesetManifestTest, RefusesNamesThatAreNotPlain) {
  for (const char* name :
       {"", ".", "..", "../x.srs", "a/b.srs", "..\\x.srs", "C:x.srs", "/etc/passwd", "a\u0001.srs",
        "MANIFEST", "manifest", "x.srs.tmp", "x.TMP"}) {
    EXPECT_FALSE(isPlainRulesetFileName(name)) << name;
    // The name goes in unescaped. A lone backslash before x and a raw control character are not
    // valid JSON, so for those two names the direct call above is what tests the name rule.
    const std::string text =
        R"({"version": "v", "files": [{"name": ")" + std::string(name) + R"(", "sha256": "ab"}]})";
    EXPECT_FALSE(parseRulesetManifest(text)) << name;
  }
  // MANIFEST is reserved as a whole name and .tmp as an ending, in upper or lower case. Inside a
  // longer name both are allowed, and so are the leading dots of "..srs".
  for (const char* name : {"ads.srs", "a b.srs", "..srs", "x.tmp.srs", "MANIFEST.srs"})
    EXPECT_TRUE(isPlainRulesetFileName(name)) << name;
  // Escaped separators are refused the same way.
  EXPECT_FALSE(
      parseRulesetManifest(R"({"version": "v", "files": [{"name": "..\u002fx", "sha256": "a"}]})"));
}

TEST(RulesetManifestTest, WritesMembersInOrder) {
  const RulesetManifest manifest{
      .schema = 1,
      .version = "2025-03-01",
      .files = {{"a.srs", "ab", 3}, {"b.srs", "cd", std::nullopt}},
  };
  // Absent values are written as null and not left out; the parser reads both alike, so the round
  // trip below still gives an equal record.
  EXPECT_EQ(
      encodeRulesetManifest(manifest),
      R"({"schema":1,"version":"2025-03-01","fetched_at":null,"files":[)"
      R"({"name":"a.srs","sha256":"ab","size":3},{"name":"b.srs","sha256":"cd","size":null}]})");
  EXPECT_EQ(parseRulesetManifest(encodeRulesetManifest(manifest)), manifest);
}

TEST(RulesetManifestTest, TextForms) {
  const RulesetManifest manifest{.version = "v", .files = {{"a.srs", "ab", 3}}};
  EXPECT_EQ(foundation::textOf(manifest.files[0]),
            "RulesetManifestFile(name: a.srs, sha256: ab, size: 3)");
  EXPECT_EQ(foundation::textOf(manifest),
            "RulesetManifest(schema: 1, version: v, fetchedAt: null, files: "
            "[RulesetManifestFile(name: a.srs, sha256: ab, size: 3)])");
}

// Names are compared as sets, so a, b, a equals b, a. A repeated entry therefore slips past this
// comparison, and the update plan needs its own test for files listed twice.
TEST(RulesetManifestTest, SameFileListIgnoresOrderAndRepeats) {
  auto listing = [](std::vector<std::string> names) {
    RulesetManifest m;
    for (auto& n : names) m.files.push_back({n, "", std::nullopt});
    return m;
  };
  EXPECT_TRUE(sameRulesetFileList(listing({"a", "b"}), listing({"b", "a"})));
  EXPECT_TRUE(sameRulesetFileList(listing({"a", "b", "a"}), listing({"b", "a"})));
  EXPECT_FALSE(sameRulesetFileList(listing({"a", "b"}), listing({"a"})));
  EXPECT_FALSE(sameRulesetFileList(listing({"a", "b"}), listing({"a", "c"})));
  EXPECT_TRUE(sameRulesetFileList(listing({}), listing({})));
}

}  // namespace
}  // namespace vesk::updates
