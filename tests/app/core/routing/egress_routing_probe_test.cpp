// The probe over real libraries: the stand-in core answering as a scenario scripts it, and two
// fixture libraries (one without the export, one that counts what it gives out and takes back).
#include <gtest/gtest.h>

#include <QLibrary>
#include <QTemporaryDir>

#include "captured_log.h"
#include "core/native/core_library.h"
#include "core/routing/egress_routing_probe.h"
#include "core_test_support.h"

namespace vesk::core {
namespace {

using testing::ScenarioFile;

// Drives EgressRoutingProbe against loadable core libraries and watches both its return value and
// its log. Each test first points the library folder at one core, then probes several times,
// because much of the behaviour lies in what later calls do. A bad answer affects one call, while
// a missing export or library switches the probe off for good. The log is captured per test, but
// the library folder and the environment variable belong to the process and are reset after each
// test. The last test compares counters inside the library itself to check that answers are given
// back.
const std::string kLogger = "EgressRoutingProbe";
const std::string kUnreadable = "egress routing: unreadable answer from the core";
const std::string kNoExport =
    "egress routing: this core has no veskEgressRouting export; the IP routing check is off";
const std::string kNoLibrary =
    "egress routing: core library unavailable; the IP routing check is off";

class EgressRoutingProbeTest : public ::testing::Test {
 protected:
  // Both settings are global to the process, so a value left behind would decide which core or
  // answer the next test gets.
  void TearDown() override {
    setCoreLibraryFolder({});
    qunsetenv("VESK_FIXTURE_EGRESS_ANSWER");
  }
  // Matches logger and message exactly, so a reworded log line makes the count 0 and fails the
  // tests that expect 1.
  int count(const std::string& message) const {
    int n = 0;
    for (const auto& record : log.records())
      if (record.loggerName == kLogger && record.message == message) ++n;
    return n;
  }
  vesk::testing::CapturedLog log;
};

TEST_F(EgressRoutingProbeTest, TheCoresAnswersBecomeAnAdapterOrNothing) {
  // The keys "1" to "7" are the ordinal numbers of the calls, so the order of the probes below
  // must follow the script. An extra probe anywhere would shift all later answers.
  ScenarioFile scenario(R"({"calls": {"veskEgressRouting": {
      "1": {"answer": {"checked": true, "index": 7, "alias": "Ethernet", "forwarding": true}},
      "2": {"null": true},
      "3": {"text": "not json"},
      "4": {"answer": {"checked": false, "error": "no default route"}},
      "5": {"answer": {"checked": true, "index": 0, "alias": "Ethernet", "forwarding": true}},
      "6": {"answer": {"checked": true, "index": 7, "alias": "", "forwarding": true}},
      "7": {"answer": {"checked": true, "index": 9, "alias": "Wi-Fi", "forwarding": false,
                       "forwarding6": true}}}}})");
  setCoreLibraryFolder(VESK_BIN_DIR);
  EgressRoutingProbe probe;
  EXPECT_EQ(probe.probeEgressRouting(),
            (EgressAdapter{.index = 7, .alias = "Ethernet", .forwarding = true}));
  // Call 2 returns a null pointer. That means no adapter and, unlike the unparsable text of call
  // 3, gives no warning.
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_EQ(count(kUnreadable), 0);
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_EQ(count(kUnreadable), 1);
  // Answers that are not a checked adapter are nothing, without a warning.
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(probe.probeEgressRouting(), std::nullopt) << i;
  EXPECT_EQ(count(kUnreadable), 1);
  EXPECT_EQ(probe.probeEgressRouting(),
            (EgressAdapter{.index = 9, .alias = "Wi-Fi", .forwarding6 = true}));
  // After a null, an unparsable text and three refused answers, the probe still read call 7
  // correctly, so bad answers do not switch it off.
  EXPECT_FALSE(probe.off());
}

TEST_F(EgressRoutingProbeTest, ACoreWithoutTheExportTurnsTheCheckOffForTheRun) {
  int opened = 0;
  // The opener is passed in so that the test can count how often the probe tries to open the
  // library.
  EgressRoutingProbe probe([&opened] {
    ++opened;
    setCoreLibraryFolder(VESK_FIXTURE_CORE_WITHOUT_SETUP);
    return openCoreLibrary();
  });
  // The first call finds the export missing and turns the probe off. The second returns nothing
  // without opening the library again, which is why the opener and the message are both counted
  // once.
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_TRUE(probe.off());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(count(kNoExport), 1);
  EXPECT_EQ(count(kNoLibrary), 0);
}

TEST_F(EgressRoutingProbeTest, NoCoreLibraryTurnsTheCheckOffForTheRun) {
  QTemporaryDir empty;
  // The folder exists but is empty, so loading fails on the missing file.
  setCoreLibraryFolder(empty.path());
  EgressRoutingProbe probe;
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);
  EXPECT_TRUE(probe.off());
  EXPECT_EQ(count(kNoLibrary), 1);
  // Takes the newest record, so this relies on nothing being logged after the warning. The
  // loader's error text has to name the file that was looked for.
  const auto& record = log.records().back();
  ASSERT_TRUE(record.error.has_value());
  EXPECT_NE(record.error->find("libvesk-core.so"), std::string::npos) << *record.error;
}

TEST_F(EgressRoutingProbeTest, EveryAnswerIsReleasedExactlyOnce) {
  setCoreLibraryFolder(VESK_FIXTURE_CORE_SCRIPTED);
  // Opens the same file the probe will load. The dynamic loader keeps one instance per file in a
  // process, so the counters read here are the ones the probe's calls change.
  QLibrary fixture(QString(VESK_FIXTURE_CORE_SCRIPTED) + "/libvesk-core.so");
  ASSERT_TRUE(fixture.load()) << fixture.errorString().toStdString();
  auto counts =
      reinterpret_cast<void (*)(int*, int*, int*)>(fixture.resolve("fixtureEgressCounts"));
  ASSERT_NE(counts, nullptr);
  int given0 = 0, released0 = 0, faults0 = 0;
  // The counters live in the library and may already have moved, so the test compares differences
  // from this starting point.
  counts(&given0, &released0, &faults0);

  EgressRoutingProbe probe;
  // The four answers take different ways through the probe: an adapter, a refused index, text that
  // is not JSON, and one of more than 70 * 1024 = 71680 bytes. Each way has to end in a release.
  const std::string answers[] = {
      R"({"checked":true,"index":7,"alias":"Ethernet","forwarding":true})",
      R"({"checked":true,"index":0,"alias":"Ethernet","forwarding":true})", "not json",
      // Longer than any answer is read.
      R"({"checked":true,"index":7,"alias":")" + std::string(70 * 1024, 'x') +
          R"(","forwarding":true})"};
  for (const auto& answer : answers) {
    qputenv("VESK_FIXTURE_EGRESS_ANSWER", QByteArray::fromStdString(answer));
    probe.probeEgressRouting();
  }
  // No answer at all: nothing to release.
  qunsetenv("VESK_FIXTURE_EGRESS_ANSWER");
  EXPECT_EQ(probe.probeEgressRouting(), std::nullopt);

  int given = 0, released = 0, faults = 0;
  counts(&given, &released, &faults);
  // Four answers were handed out and the fifth call gave none, so 4 given and 4 released means no
  // answer was leaked. The faults counter must not move either.
  EXPECT_EQ(given - given0, 4);
  EXPECT_EQ(released - released0, 4);
  EXPECT_EQ(faults - faults0, 0);
  // The two unreadable answers are "not json" and the oversized one. The answer with index 0 is
  // readable and gives no warning.
  EXPECT_EQ(count(kUnreadable), 2);
  fixture.unload();
}

}  // namespace
}  // namespace vesk::core
