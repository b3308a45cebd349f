/*
 * Tests the mirror update in two layers: first the plan, a plain function over two manifests and
 * the rejected versions, then the whole check over HTTP against a store on disk. A check reads the
 * MANIFEST, asks the plan what to do, fetches the changed files one after another, verifies them
 * and installs the set. It answers with the wait until the next check. A verdict, even a refusal,
 * is worth 24 hours and is written to the state file as lastCheck; a download that fails is worth
 * one hour and leaves lastCheck alone, so the retry is not held back.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "event_loop.h"
#include "forward_proxy.h"
#include "mirror_test_server.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/ruleset_mirror.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using vesk::testing::await;
using vesk::testing::CapturedLog;

// ---- the plan ----

RulesetManifest listing(const std::string& version,
                        std::vector<std::pair<std::string, std::int64_t>> files) {
  RulesetManifest m{.version = version};
  // The position goes into the digest, so the same name at the same place has the same digest in
  // each listing, whatever the version or size: a.srs in first place is the digest of "0a.srs".
  int i = 0;
  for (const auto& [name, size] : files)
    m.files.push_back({name, sha256Hex(QByteArray::number(i++) + name.c_str()), size});
  return m;
}

// Each case changes one thing in a newer copy of the installed manifest, so the answer can be
// traced to that change. A refusal means the set cannot be used; a skip means there is nothing to
// do.
TEST(RulesetMirrorPlanTest, TestsInOrder) {
  const auto installed = listing("2025-01-15", {{"a.srs", 10}, {"b.srs", 10}});
  auto plan = [&](RulesetManifest m, std::vector<std::string> rejected = {},
                  RulesetManifest i = RulesetManifest{}) {
    // An empty file list means the argument was left out, and the common installed manifest is
    // used.
    return planMirrorUpdate(m, i.files.empty() ? installed : i, rejected);
  };
  auto newer = [&] {
    auto m = installed;
    m.version = "2025-06-01";
    return m;
  };
  auto with = [&](auto change) {
    auto m = newer();
    change(m);
    return m;
  };
  using P = RulesetMirrorPlan;
  EXPECT_EQ(plan(with([](auto& m) { m.version = "June"; })),
            P(MirrorRefused{"unreadable version"}));
  EXPECT_EQ(plan(with([](auto& m) { m.schema = 2; })),
            P(MirrorRefused{"schema 2, this build loads 1"}));
  // The repeated entry leaves the set of names unchanged, so the comparison with the installed
  // list would let it through.
  EXPECT_EQ(plan(with([](auto& m) { m.files.push_back(m.files[0]); })),
            P(MirrorRefused{"a file is listed twice"}));
  EXPECT_EQ(plan(with([](auto& m) { m.files[1].name = "c.srs"; })),
            P(MirrorRefused{"file list differs from this build's"}));
  EXPECT_EQ(plan(newer(), {"2025-06-01"}), P(MirrorSkip{"rejected before"}));
  EXPECT_EQ(plan(installed), P(MirrorSkip{"nothing newer"}));
  // Versions are compared as instants. A plain date counts as midnight UTC, so this longer text is
  // the same moment as 2025-01-15 and not a later one.
  EXPECT_EQ(plan(with([](auto& m) { m.version = "2025-01-15T00:00:00Z"; })),
            P(MirrorSkip{"nothing newer"}));
  // The parser keeps upper-case digits, and it is the plan that insists on lower case.
  EXPECT_EQ(plan(with([](auto& m) {
              std::ranges::transform(m.files[0].sha256, m.files[0].sha256.begin(),
                                     [](unsigned char c) { return std::toupper(c); });
            })),
            P(MirrorRefused{"a.srs has a malformed digest"}));
  EXPECT_EQ(plan(with([](auto& m) { m.files[1].sha256 = "abc"; })),
            P(MirrorRefused{"b.srs has a malformed digest"}));
  // A missing, zero or negative size gets the same refusal. The size has to be usable because the
  // download of the file is capped by it.
  EXPECT_EQ(plan(with([](auto& m) { m.files[0].size.reset(); })),
            P(MirrorRefused{"a.srs has no size"}));
  EXPECT_EQ(plan(with([](auto& m) { m.files[0].size = 0; })),
            P(MirrorRefused{"a.srs has no size"}));
  EXPECT_EQ(plan(with([](auto& m) { m.files[1].size = -5; })),
            P(MirrorRefused{"b.srs has no size"}));
  // One byte over the limit for a single file, 1572864 bytes or 1.5 MiB; SizeCaps below shows that
  // the limit itself passes.
  EXPECT_EQ(plan(with([](auto& m) { m.files[0].size = 1572865; })),
            P(MirrorRefused{"a.srs is 1572865 bytes, over the cap"}));
  // Changed digests are fetched, in the manifest's order; unchanged ones are not.
  EXPECT_EQ(plan(with([](auto& m) { m.files[1].sha256 = sha256Hex("new"); })),
            P(MirrorFetch{{{"b.srs", sha256Hex("new"), 10}}}));
  // Nothing to download is still a fetch and not a skip, because the newer MANIFEST has to be
  // installed.
  EXPECT_EQ(plan(newer()), P(MirrorFetch{}));
  // An installed version that does not read counts as older.
  auto unreadable = installed;
  unreadable.version = "custom";
  EXPECT_EQ(plan(installed, {}, unreadable), P(MirrorFetch{}));
}

TEST(RulesetMirrorPlanTest, SizeCaps) {
  // The two-file sets come to 2097152 bytes each and pass; three files of 1048576 make 3145728 and
  // fail, though each is within the limit for one file. The digests equal the installed ones here,
  // so nothing would be downloaded: the total counts the files listed, not the files to fetch.
  const auto two = listing("2025-01-15", {{"a.srs", 1}, {"b.srs", 1}});
  EXPECT_TRUE(std::holds_alternative<MirrorFetch>(
      planMirrorUpdate(listing("2025-06-01", {{"a.srs", 1572864}, {"b.srs", 524288}}), two, {})));
  EXPECT_TRUE(std::holds_alternative<MirrorFetch>(
      planMirrorUpdate(listing("2025-06-01", {{"a.srs", 1048576}, {"b.srs", 1048576}}), two, {})));
  const auto three = listing("2025-01-15", {{"a.srs", 1}, {"b.srs", 1}, {"c.srs", 1}});
  EXPECT_EQ(planMirrorUpdate(
                listing("2025-06-01", {{"a.srs", 1048576}, {"b.srs", 1048576}, {"c.srs", 1048576}}),
                three, {}),
            RulesetMirrorPlan(MirrorRefused{"the set is 3145728 bytes, over the cap"}));
}

// ---- the check, against a mirror on loopback through a forward proxy ----

class RulesetMirrorCheckTest : public ::testing::Test {
 protected:
  RulesetMirrorCheckTest() : client(std::make_shared<foundation::AppHttpClient>("Vesk-test")) {
    client->setProxyPort(proxy.port());
    fixture.installBuiltIn();
    // The clock stands still, so a written lastCheck can be compared for equality with now.
    now = QDateTime::fromString("2025-06-10T12:00:00.000Z", Qt::ISODateWithMs);
  }

  std::expected<std::chrono::milliseconds, std::string> check(
      foundation::CancelToken cancel = foundation::CancelToken()) {
    // The token is handed to the fetcher alone, so a cancelled check shows up as a download that
    // failed.
    return await(checkRulesetMirror(RulesetMirror{
        .store = fixture.store(),
        .fetch = boundedFetcher(client, cancel),
        .baseUrl = mirror.baseUrl(),
        .clock = [this] { return now; },
    }));
  }
  // Puts `set` on the mirror: its MANIFEST and every file under its digest.
  void publish(const RulesetSet& set) {
    mirror.serve("/v1/MANIFEST", QByteArray::fromStdString(encodeRulesetManifest(set.manifest)));
    // Files are addressed by digest and not by name. A test can put other bytes behind a listed
    // file by serving the same path again after publish.
    for (const auto& file : set.manifest.files)
      mirror.serve("/v1/files/" + file.sha256 + ".srs", set.file(file.name));
  }
  std::string fileUrl(const RulesetSet& set, int index) const {
    return "/v1/files/" + set.manifest.files[static_cast<std::size_t>(index)].sha256 + ".srs";
  }

  RulesetFixture fixture;
  MirrorTestServer mirror;
  vesk::testing::ForwardProxy proxy;
  // Declared after the two servers, so it is destroyed before them.
  std::shared_ptr<foundation::AppHttpClient> client;
  QDateTime now;
};

TEST_F(RulesetMirrorCheckTest, InstallsANewerSet) {
  const auto next = fixture.set("2025-06-01", "next");
  publish(next);
  CapturedLog log;
  EXPECT_EQ(check(), 24h);
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2025-06-01 available, 3 files to fetch"));
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2025-06-01 installed: 3 changed"));
  EXPECT_TRUE(fixture.holds(next));
  // The new version stays pending after the install, until a core start confirms it or reverts it.
  EXPECT_EQ(fixture.state(), (RulesetState{.pending = "2025-06-01", .lastCheck = now}));
  // The MANIFEST comes first, then the files in the order it lists them.
  EXPECT_EQ(mirror.paths(), (std::vector<std::string>{"/v1/MANIFEST", fileUrl(next, 0),
                                                      fileUrl(next, 1), fileUrl(next, 2)}));
  // Everything went through the core's local proxy.
  EXPECT_EQ(proxy.requests().size(), 4u);
}

TEST_F(RulesetMirrorCheckTest, OnceADay) {
  publish(fixture.set("2025-06-01", "next"));
  // With 23 of the 24 hours gone the answer is the hour that is left, and the mirror is not asked
  // at all.
  fixture.writeState({.lastCheck = now.addSecs(-23 * 3600)});
  EXPECT_EQ(check(), 1h);
  EXPECT_TRUE(mirror.paths().empty());
  fixture.writeState({.lastCheck = now.addSecs(-25 * 3600)});
  EXPECT_EQ(check(), 24h);
  EXPECT_EQ(mirror.paths().front(), "/v1/MANIFEST");
  // A last check in the future does not hold the check back.
  mirror.clear();
  // A clock that was set back can leave such a time. Counted like the others, an hour ahead would
  // mean a wait of 25 hours.
  fixture.writeState({.lastCheck = now.addSecs(3600)});
  EXPECT_EQ(check(), 24h);
  EXPECT_EQ(mirror.paths().front(), "/v1/MANIFEST");
}

TEST_F(RulesetMirrorCheckTest, NothingInstalledSkipsTheMirror) {
  // Without an installed manifest there is no file list or digest to compare with, so no plan can
  // be made and no request is worth sending.
  QDir(fixture.rulesets()).removeRecursively();
  CapturedLog log;
  EXPECT_EQ(check(), 1h);
  EXPECT_TRUE(
      log.has("ruleset_update", "no installed rule-sets to compare against; skipping the mirror"));
  EXPECT_TRUE(mirror.paths().empty());
}

TEST_F(RulesetMirrorCheckTest, AManifestThatDoesNotArriveOrReadRetriesInAnHour) {
  // Each entry sets up one bad answer and names the reason expected in the log. 65537 spaces are
  // one byte over the cap, and the third text would be a readable manifest but for its first byte,
  // 0xff, which is not valid UTF-8.
  const std::vector<std::pair<std::function<void()>, std::string>> cases{
      {[&] { mirror.serve("/v1/MANIFEST", QByteArray(65537, ' ')); },
       "response larger than 65536 bytes"},
      {[&] { mirror.serve("/v1/MANIFEST", "{}", 503); }, "HTTP 503"},
      {[&] { mirror.serve("/v1/MANIFEST", "\xff{\"version\":\"2025-06-01\",\"files\":[]}"); },
       "unreadable manifest"},
      {[&] { mirror.serve("/v1/MANIFEST", "[1, 2]"); }, "unreadable manifest"},
      {[&] {
         // The bad name is caught while parsing, so the whole manifest counts as unreadable and is
         // tried again in an hour; it never gets as far as a refusal, which would wait a day.
         mirror.serve(
             "/v1/MANIFEST",
             R"({"version": "2025-06-01", "files": [{"name": "../../x", "sha256": "a"}]})");
       },
       "unreadable manifest"},
  };
  for (const auto& [serve, text] : cases) {
    SCOPED_TRACE(text);
    serve();
    CapturedLog log;
    EXPECT_EQ(check(), 1h);
    EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: manifest unavailable (" + text + ")"));
    // The cases depend on this too: the clock does not move, so a stored lastCheck would keep the
    // next round from asking the mirror.
    EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
  }
  // A manifest of exactly the cap is read (and then judged).
  std::string text = encodeRulesetManifest(fixture.builtIn().manifest);
  // Trailing spaces are allowed in JSON, so the padding changes the length and not the content.
  text.append(65536 - text.size(), ' ');
  mirror.serve("/v1/MANIFEST", QByteArray::fromStdString(text));
  CapturedLog log;
  EXPECT_EQ(check(), 24h);
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: nothing newer (2025-01-15)"));
  EXPECT_EQ(fixture.state().lastCheck, now);
}

TEST_F(RulesetMirrorCheckTest, SkipsAndRefusalsStillMarkTheCheck) {
  auto next = fixture.set("2025-06-01", "next");
  publish(next);
  fixture.writeState({.rejected = {"2025-06-01"}});
  {
    CapturedLog log;
    EXPECT_EQ(check(), 24h);
    // The version in brackets is the installed one, not the 2025-06-01 that the mirror offered.
    EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: rejected before (2025-01-15)"));
    EXPECT_EQ(fixture.state().lastCheck, now);
    EXPECT_EQ(mirror.paths().size(), 1u);
  }
  // Clears lastCheck along with the rejected version. Otherwise the second check would fall within
  // the same day and answer without reading the new MANIFEST.
  fixture.writeState({});
  next.manifest.schema = 2;
  publish(next);
  {
    CapturedLog log;
    EXPECT_EQ(check(), 24h);
    EXPECT_TRUE(log.has("ruleset_update",
                        "rule-set mirror: 2025-06-01 refused: schema 2, this build loads 1"));
    EXPECT_EQ(fixture.state().lastCheck, now);
    EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  }
}

// The three digests match the installed files, so the MANIFEST is the only download, yet the
// installed version still moves on to 2025-06-01.
TEST_F(RulesetMirrorCheckTest, ANewerSetWithTheSameFilesFetchesNothing) {
  RulesetSet next = fixture.builtIn();
  next.manifest.version = "2025-06-01";
  publish(next);
  CapturedLog log;
  EXPECT_EQ(check(), 24h);
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2025-06-01 available, 0 files to fetch"));
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2025-06-01 installed: 0 changed"));
  EXPECT_EQ(mirror.paths(), std::vector<std::string>{"/v1/MANIFEST"});
  EXPECT_TRUE(fixture.holds(next));
}

TEST_F(RulesetMirrorCheckTest, AFileThatFailsItsChecksRefusesTheSet) {
  const auto next = fixture.set("2025-06-01", "next");
  const QByteArray ads = next.file("ads.srs");
  // Flipping one bit keeps the length, so the size test passes and only the digest can tell the
  // files apart.
  QByteArray sameSize = ads;
  sameSize[10] = static_cast<char>(sameSize[10] ^ 1);
  QByteArray badVersion = ads;
  // Byte 3 is where the reader finds the format version. The altered file is listed with its own
  // digest, since otherwise the digest test would refuse it before the format is looked at.
  badVersion[3] = 9;
  struct Case {
    const char* name;
    QByteArray served;
    bool listTrueDigest;  // list the served bytes' own digest and size
    std::string problem;
  };
  // A file that is too short arrives without trouble and is refused by the length test, for a day.
  // One that is too long breaks the download cap instead and is tried again after an hour, as the
  // next test shows.
  const std::vector<Case> cases{
      {"one byte short", ads.left(ads.size() - 1), false,
       std::to_string(ads.size() - 1) + " bytes, expected " + std::to_string(ads.size())},
      {"other bytes", sameSize, false, "does not match its digest"},
      {"not a file this build reads", badVersion, true,
       "format version 9; this build reads 1 to 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture.writeState({});
    auto set = next;
    if (c.listTrueDigest) {
      set.files["ads.srs"] = c.served;
      set.manifest.files[0].sha256 = sha256Hex(c.served);
    }
    publish(set);
    // Comes after publish, which put the true bytes behind this path. The clear that follows
    // forgets the recorded requests but keeps what is served.
    mirror.serve(fileUrl(set, 0), c.served);
    mirror.clear();
    CapturedLog log;
    EXPECT_EQ(check(), 24h);
    EXPECT_TRUE(
        log.has("ruleset_update", "rule-set mirror: 2025-06-01 refused: ads.srs " + c.problem));
    // No further file is fetched and nothing is installed; the check is marked.
    EXPECT_EQ(mirror.paths().size(), 2u);
    EXPECT_TRUE(fixture.holds(fixture.builtIn()));
    EXPECT_EQ(fixture.state(), (RulesetState{.lastCheck = now}));
  }
}

TEST_F(RulesetMirrorCheckTest, AFileThatDoesNotArriveRetriesInAnHour) {
  const auto next = fixture.set("2025-06-01", "next");
  publish(next);
  // One byte long: the listed size is the fetch's cap.
  mirror.serve(fileUrl(next, 1), next.file("local-names.srs") + "x");
  CapturedLog log;
  EXPECT_EQ(check(), 1h);
  EXPECT_TRUE(log.has("ruleset_update",
                      "rule-set mirror: local-names.srs unavailable (response larger than " +
                          std::to_string(next.file("local-names.srs").size()) + " bytes)"));
  // By now ads.srs had arrived intact, but a set is installed as a whole or not at all.
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  // With no lastCheck stored, the second check below reaches the mirror again.
  EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
  mirror.serve(fileUrl(next, 1), "", 404);
  CapturedLog again;
  EXPECT_EQ(check(), 1h);
  EXPECT_TRUE(
      again.has("ruleset_update", "rule-set mirror: local-names.srs unavailable (HTTP 404)"));
}

TEST_F(RulesetMirrorCheckTest, ACancelledCheckInstallsNothing) {
  publish(fixture.set("2025-06-01", "next"));
  foundation::CancelToken cancel;
  // Cancelled before the check begins, so the first download fails. That is treated like an
  // unreachable mirror: an hour's wait and no mark in the state.
  cancel.cancel();
  CapturedLog log;
  EXPECT_EQ(check(cancel), 1h);
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: manifest unavailable (cancelled)"));
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
}

}  // namespace
}  // namespace vesk::updates
