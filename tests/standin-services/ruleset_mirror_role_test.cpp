#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "roles/ruleset_mirror/ruleset_file_writer.h"
#include "standin_client.h"
#include "updates/rulesets/ruleset_file_check.h"
#include "updates/rulesets/ruleset_manifest.h"

namespace vesk::standin {
namespace {

using testing::startInProcess;
using Json = nlohmann::ordered_json;

// A failed request gives empty bytes instead of reading a result that is not there, so the failure
// has to show in what the caller expects of the bytes.
QByteArray bodyOf(const foundation::HttpResult& result) {
  return result ? result->bytes : QByteArray();
}

// `extra` is pasted in just before "files", so it is either empty or whole members that end in a
// comma, such as `"schema": 2, `. Without that comma the text is no JSON and parse throws.
Json mirror(const std::string& files, const std::string& extra = "") {
  return Json::parse(R"({"ruleset_mirror": {"version": "2025-06-01", )" + extra + R"("files": )" +
                     files + "}}");
}

const std::string kTwoFiles =
    R"([{"name": "ads.srs", "rules": [["domain", "ads.example"]]},
        {"name": "private-networks.srs", "rules": [["ip", "10.0.0.0/8"], ["ip", "fc00::/7"]]}])";

TEST(RulesetMirrorRoleTest, ServesTheManifestAndEachFileByItsDigest) {
  auto server = startInProcess(mirror(kTwoFiles));
  const auto manifest = updates::parseRulesetManifest(
      bodyOf(testing::get(server->origin() + "/v1/MANIFEST")).toStdString());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->schema, 1);
  EXPECT_EQ(manifest->version, "2025-06-01");
  ASSERT_EQ(manifest->files.size(), 2u);
  for (const auto& file : manifest->files) {
    // The digest is the file's name on the server, so one value both finds the bytes and checks
    // them. The name from the scenario serves for failure messages here.
    const auto bytes = bodyOf(testing::get(server->origin() + "/v1/files/" + file.sha256 + ".srs"));
    EXPECT_EQ(sha256Hex(bytes), file.sha256) << file.name;
    EXPECT_EQ(bytes.size(), file.size) << file.name;
    EXPECT_EQ(updates::verifyRulesetFile(bytes), std::nullopt) << file.name;
  }
  // A SHA-256 in hex has 64 digits, so this name is well formed and the 404 is about a digest that
  // is not listed.
  const auto missing =
      testing::get(server->origin() + "/v1/files/" + std::string(64, 'a') + ".srs");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().statusCode(), 404);
}

// The same rule lists give the same bytes as the build's generator, so a mirror set can share
// files with the app's built-in set.
TEST(RulesetMirrorRoleTest, WritesFilesAsTheBuildsGenerator) {
  const QDir lists(VESK_BUILTIN_RULE_LISTS);
  const auto names = lists.entryList({"*.json"}, QDir::Files);
  // With no lists the loop below would pass without comparing anything.
  ASSERT_FALSE(names.isEmpty());
  for (const auto& name : names) {
    QFile list(lists.filePath(name));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const auto json = Json::parse(list.readAll().toStdString());
    std::vector<RulesetRule> rules;
    for (const auto& rule : json.at("rules")) rules.emplace_back(rule[0], rule[1]);
    // The "name" member inside the list, not the name of the .json file, picks the built file to
    // compare with.
    QFile built(QDir(VESK_BUILTIN_RULESETS_DIR).filePath(QString::fromStdString(json.at("name"))));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(rulesetFileBytes(rules), built.readAll()) << name.toStdString();
  }
}

TEST(RulesetMirrorRoleTest, FaultsOnPurpose) {
  // The checks below reach these entries by position, from 0 for digest to 5 for missing, so a new
  // entry belongs at the end or the indexes must move with it.
  auto server = startInProcess(mirror(R"([
      {"name": "digest.srs", "rules": [["domain", "a"]], "fault": "digest"},
      {"name": "malformed.srs", "rules": [["domain", "b"]], "fault": "malformed_digest"},
      {"name": "oversize.srs", "rules": [["domain", "c"]], "fault": "oversize"},
      {"name": "short.srs", "rules": [["domain", "d"]], "fault": "short"},
      {"name": "format.srs", "rules": [["domain", "e"]], "fault": "format"},
      {"name": "missing.srs", "rules": [["domain", "f"]], "fault": "missing"}])",
                                      R"("schema": 2, )"));
  const auto manifest = updates::parseRulesetManifest(
      bodyOf(testing::get(server->origin() + "/v1/MANIFEST")).toStdString());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->schema, 2);
  auto fetch = [&](std::size_t i) {
    auto sha = manifest->files[i].sha256;
    // Files are asked for in lower case even where the manifest lists upper case, as for entry 1.
    // The unsigned char parameter matters because std::tolower must not be given a negative
    // character value.
    std::ranges::transform(sha, sha.begin(), [](unsigned char c) { return std::tolower(c); });
    return testing::get(server->origin() + "/v1/files/" + sha + ".srs");
  };
  const auto& files = manifest->files;
  // digest: other bytes than listed, of the listed size.
  EXPECT_NE(sha256Hex(bodyOf(fetch(0))), files[0].sha256);
  // The size agrees, so a check of the size alone would not notice this fault; the digest has to.
  EXPECT_EQ(bodyOf(fetch(0)).size(), files[0].size);
  // malformed_digest: listed in upper case.
  EXPECT_NE(files[1].sha256.find_first_of("ABCDEF"), std::string::npos);
  EXPECT_EQ(sha256Hex(bodyOf(fetch(1))),
            QString::fromStdString(files[1].sha256).toLower().toStdString());
  // oversize and short: one byte more or less than listed.
  EXPECT_EQ(bodyOf(fetch(2)).size(), *files[2].size + 1);
  // The listed size is optional, hence the dereference before the arithmetic.
  EXPECT_EQ(bodyOf(fetch(3)).size(), *files[3].size - 1);
  // format: a format version this build does not read, listed with its own digest.
  EXPECT_EQ(sha256Hex(bodyOf(fetch(4))), files[4].sha256);
  // The digest fits the bytes, so it is the format check that has to refuse them.
  // verifyRulesetFile answers with a reason, or with nullopt for a file it accepts.
  EXPECT_EQ(updates::verifyRulesetFile(bodyOf(fetch(4))),
            "format version 9; this build reads 1 to 5");
  // missing: not served.
  EXPECT_EQ(fetch(5).error().statusCode(), 404);
}

TEST(RulesetMirrorRoleTest, AManifestStatusAndNoSectionAtAll) {
  auto server = startInProcess(mirror(kTwoFiles, R"("manifest_status": 503, )"));
  EXPECT_EQ(testing::get(server->origin() + "/v1/MANIFEST").error().statusCode(), 503);
  // Without the section the manifest path is not served at all, which gives 404 and not a server
  // error.
  auto empty = startInProcess(Json::object());
  EXPECT_EQ(testing::get(empty->origin() + "/v1/MANIFEST").error().statusCode(), 404);
}

TEST(RulesetMirrorRoleTest, RefusesAScenarioItCannotUse) {
  // Each pair is a scenario and the exact reason for refusing it. The reason leads to the wrong
  // value with indexes from 0: files[0].rules[0] is the first rule of the first file.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"ruleset_mirror": []})", "ruleset_mirror: an object is expected"},
      {R"({"ruleset_mirror": {"files": []}})", "ruleset_mirror.version: a text is expected"},
      {R"({"ruleset_mirror": {"version": "v"}})",
       "ruleset_mirror.files: a list of files is expected"},
      {R"({"ruleset_mirror": {"version": "v", "files": [], "oops": 1}})",
       "ruleset_mirror: unknown key [oops]"},
      {R"({"ruleset_mirror": {"version": "v", "files": [{"name": "a", "rules": []}]}})",
       "ruleset_mirror.files[0].rules: a list of one rule or more is expected"},
      {R"({"ruleset_mirror": {"version": "v", "files": [{"name": "a", "rules": [["url", "x"]]}]}})",
       "ruleset_mirror.files[0].rules[0]: unknown rule kind [url]"},
      {R"({"ruleset_mirror": {"version": "v", "files": [{"name": "a", "rules": [["ip", "x"]], "fault": "late"}]}})",
       "ruleset_mirror.files[0].fault: unknown fault [late]"},
  };
  auto server = startInProcess(mirror(kTwoFiles));
  for (const auto& [scenario, reason] : cases) {
    const auto answer = testing::send("PUT", server->origin() + "/_standin/scenario", scenario);
    // An answer of 400 comes back as a failed result, but its error still carries the response, so
    // the JSON body can be read. A body without "error" gives an empty text, which matches none of
    // the reasons.
    ASSERT_FALSE(answer) << scenario;
    EXPECT_EQ(answer.error().statusCode(), 400);
    EXPECT_EQ(Json::parse(answer.error().response->bytes.toStdString()).value("error", ""), reason)
        << scenario;
  }
}

}  // namespace
}  // namespace vesk::standin
