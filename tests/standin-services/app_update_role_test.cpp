/*
 * Checks the update offer and installer that an in-process server serves from a JSON scenario,
 * judging the offer with the app's own signature verification. serve() starts the server,
 * offerOf() fetches the signed envelope and returns either the manifest or a refusal, and
 * testing::get() fetches the installer bytes to compare with the manifest's size and SHA-256. Good
 * offers have to agree with the served bytes, and each deliberate fault has to show in the
 * expected way.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "roles/app_update/app_update_role.h"
#include "server/scenario_error.h"
#include "standin_client.h"
#include "updates/app_update/signed_update_offer.h"

namespace vesk::standin {
namespace {

using testing::startInProcess;
using Json = nlohmann::ordered_json;

std::unique_ptr<StandinServer> serve(const std::string& section) {
  return startInProcess(Json::parse(R"({"app_update": )" + section + "}"));
}

// Gives 64 lowercase hex digits, the form in which the manifest lists the digest, so the two
// compare as plain text.
std::string sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

QByteArray standInInstaller() {
  QFile file(VESK_STANDIN_INSTALLER_PROGRAM);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The offer as the app reads it, with the build's trusted key.
updates::ManifestOutcome<updates::AppUpdateManifest> offerOf(const StandinServer& server) {
  const auto answer = testing::get(server.origin() + AppUpdateRole::kOfferPath);
  // A failed download becomes the same kind of error as a refused envelope, which leaves only its
  // text. The test for status 503 therefore calls testing::get() directly.
  if (!answer) return std::unexpected(updates::UpdateManifestException{answer.error().toText()});
  return updates::verifySignedEnvelope(answer->bytes.toStdString());
}

TEST(AppUpdateRoleTest, OffersTheStandInInstallerSignedWithTheDevelopmentKey) {
  auto server = serve("{}");
  const auto manifest = offerOf(*server);
  ASSERT_TRUE(manifest) << manifest.error().toText();
  const QByteArray program = standInInstaller();
  EXPECT_EQ(manifest->platform, "windows");
  EXPECT_EQ(manifest->channel, "stable");
  EXPECT_EQ(manifest->build, 10700);
  EXPECT_EQ(manifest->installer.path, "app/windows/VeskVPN-setup.exe");
  EXPECT_EQ(manifest->installer.size, program.size());
  EXPECT_EQ(manifest->installer.sha256, sha256Hex(program));
  // The manifest's path is relative to the server's origin and has no leading slash, so one is
  // added here.
  const auto installer = testing::get(server->origin() + "/" + manifest->installer.path);
  ASSERT_TRUE(installer);
  EXPECT_EQ(installer->bytes, program);
}

TEST(AppUpdateRoleTest, TheScenarioWritesTheManifestAndTheInstaller) {
  // The manifest section may be partial: it names only the installer's path, while size and digest
  // follow from the bytes served. The 7 bytes of MZ tiny are padded to 3000000, and that is the
  // size listed.
  auto server = serve(R"({"manifest": {"version": "2.0.0", "build": 7, "important": true,
                                       "installer": {"path": "app/windows/setup.exe"}},
                          "installer": {"text": "MZ tiny", "pad_to": 3000000}})");
  const auto manifest = offerOf(*server);
  ASSERT_TRUE(manifest) << manifest.error().toText();
  EXPECT_EQ(manifest->version, "2.0.0");
  EXPECT_EQ(manifest->build, 7);
  EXPECT_TRUE(manifest->important);
  EXPECT_EQ(manifest->installer.size, 3000000);
  const auto installer = testing::get(server->origin() + "/app/windows/setup.exe");
  ASSERT_TRUE(installer);
  EXPECT_TRUE(installer->bytes.startsWith("MZ tiny"));
  EXPECT_EQ(sha256Hex(installer->bytes), manifest->installer.sha256);
}

TEST(AppUpdateRoleTest, SpoiltOffersAreRefusedByTheApp) {
  // The first two cases spoil the signing, the last two the content. 1.0 is a JSON floating-point
  // number and does not count as an integer build, and offer_text replaces the whole envelope,
  // here with one that lacks fields.
  const struct {
    const char* section;
    const char* refusal;
  } cases[] = {
      {R"({"offer_fault": "signature"})", "signature does not verify"},
      {R"({"offer_fault": "unknown_key"})", "key unknown-key is not trusted by this build"},
      {R"({"manifest": {"build": 1.0}})", "build is missing or has the wrong type"},
      {R"({"offer_text": "{\"key_id\": 1}"})", "envelope fields are missing"},
  };
  for (const auto& item : cases) {
    auto server = serve(item.section);
    const auto manifest = offerOf(*server);
    ASSERT_FALSE(manifest) << item.section;
    EXPECT_EQ(manifest.error().message, item.refusal);
  }
  auto unavailable = serve(R"({"offer_status": 503})");
  const auto answer = testing::get(unavailable->origin() + AppUpdateRole::kOfferPath);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().statusCode(), 503);
}

TEST(AppUpdateRoleTest, TheInstallerFaultsServeOtherBytesThanTheManifestLists) {
  const QByteArray program = standInInstaller();
  // The server lives only for the duration of this call. The answer is returned by value, so its
  // bytes can still be read after the server has gone.
  const auto served = [](const std::string& fault) {
    auto server = serve(R"({"installer_fault": ")" + fault + R"("})");
    return testing::get(server->origin() + "/app/windows/VeskVPN-setup.exe");
  };
  const auto digest = served("digest");
  ASSERT_TRUE(digest);
  // Equal length with another digest means that a size check alone would let this file pass. The
  // oversize and short faults are each a single byte off.
  EXPECT_EQ(digest->bytes.size(), program.size());
  EXPECT_NE(sha256Hex(digest->bytes), sha256Hex(program));
  EXPECT_EQ(served("oversize")->bytes.size(), program.size() + 1);
  EXPECT_EQ(served("short")->bytes.size(), program.size() - 1);
  EXPECT_EQ(served("missing").error().statusCode(), 404);
  // Unlike short, which arrives as a complete answer one byte smaller, truncate makes the download
  // itself fail, so there are no bytes to compare.
  EXPECT_FALSE(served("truncate"));
}

TEST(AppUpdateRoleTest, AScenarioItCannotUseNamesThePlace) {
  const struct {
    const char* section;
    const char* message;
  } cases[] = {
      {R"({"oops": 1})", "app_update: unknown key [oops]"},
      {R"({"installer_fault": "slow"})", "app_update.installer_fault: unknown fault [\"slow\"]"},
      {R"({"offer_behaviour": 3})",
       "app_update.offer_behaviour: one of answer, stall, close, truncate is expected"},
      {R"({"installer": {"file": "/no/such/file"}})",
       "app_update.installer.file: cannot read /no/such/file"},
      {R"({"manifest": []})", "app_update.manifest: an object is expected"},
  };
  // One server takes all the cases in turn. Each refused scenario must leave the working one in
  // place, which the last check confirms by fetching a valid offer.
  auto server = serve("{}");
  for (const auto& item : cases) {
    try {
      server->loadScenario(Json::parse(R"({"app_update": )" + std::string(item.section) + "}"));
      ADD_FAILURE() << item.section << " was taken";
    } catch (const ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()), item.message);
    }
  }
  // The scenario before stays.
  EXPECT_TRUE(offerOf(*server));
}

}  // namespace
}  // namespace vesk::standin
