// Finding and opening the core library, and the token it is handed.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/native/core_library.h"
#include "core_test_support.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;

class CoreLibraryTest : public CoreServiceTest {
 protected:
  void TearDown() override {
    qunsetenv("VESK_TEST_MODE");
    CoreServiceTest::TearDown();
  }
};

TEST_F(CoreLibraryTest, TheBareFileNameIsLoggedAndFoundInTheProgramsFolder) {
  setCoreLibraryFolder({});
  auto core = makeService();
  const auto result = await(core->setupCore());
  EXPECT_TRUE(logged("NimbrelCoreFFI", "nimbrel-core native libs path: \"libvesk-core.so\""));
  // The test program's folder has no core library: the error names that folder, not the
  // current directory.
  ASSERT_FALSE(result.has_value());
  const auto expected =
      QDir(QCoreApplication::applicationDirPath()).filePath("libvesk-core.so").toStdString();
  EXPECT_NE(result.error().find(expected), std::string::npos) << result.error();
}

TEST_F(CoreLibraryTest, TestModeLooksInTheCoreFolderBesideTheProgram) {
  // A program folder whose nimbrel-core folder holds the library.
  QTemporaryDir program;
  ASSERT_TRUE(QDir(program.path()).mkdir("nimbrel-core"));
  ASSERT_TRUE(QFile::link(VESK_BIN_DIR "/libvesk-core.so",
                          QDir(program.path()).filePath("nimbrel-core/libvesk-core.so")));
  setCoreLibraryFolder(program.path());
  qputenv("VESK_TEST_MODE", "");

  auto core = makeService();
  const auto result = await(core->setupCore());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(
      logged("NimbrelCoreFFI", "nimbrel-core native libs path: \"nimbrel-core/libvesk-core.so\""));
}

TEST_F(CoreLibraryTest, TwoSetUpsOfOneRunPassTheSameToken) {
  ScenarioFile scenario(R"({"calls": {"Stop": {"1": {"shutdown": true}}}})");
  auto core = makeService();
  ASSERT_TRUE(await(core->setupCore()).has_value());
  scenario.clear();
  // A copy, to see the process's token stay the same.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::string token = coreSetupToken();
  (void)await(core->stopCore());
  ASSERT_TRUE(waitUntilCoreGone(port));

  // The core went away; the next run calls setup again, with the same token, which the core
  // then asks of every call.
  ASSERT_TRUE(await(core->setupCore()).has_value());
  EXPECT_EQ(countLogged("CoreClientHolder", "message: Hello test\n"), 2);
  EXPECT_EQ(coreSetupToken(), token);
  EXPECT_TRUE(await(core->changeOptionsTask(quietOptions())).has_value());
}

// Prints a digest of this process's token when asked to by the test below.
TEST(CoreTokenProcessTest, PrintsItsTokenDigest) {
  if (!qEnvironmentVariableIsSet("VESK_PRINT_TOKEN_DIGEST")) GTEST_SKIP();
  std::printf("token digest: %s\n",
              QCryptographicHash::hash(QByteArray::fromStdString(coreSetupToken()),
                                       QCryptographicHash::Sha256)
                  .toHex()
                  .constData());
}

TEST(CoreTokenProcessTest, TwoProcessesHaveDifferentTokens) {
  auto digestOfAChild = [] {
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VESK_PRINT_TOKEN_DIGEST", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CoreTokenProcessTest.PrintsItsTokenDigest"});
    child.waitForFinished(30000);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const auto at = output.indexOf("token digest: ");
    return at < 0 ? QString() : output.mid(at + 14, 64);
  };
  const auto first = digestOfAChild();
  const auto second = digestOfAChild();
  ASSERT_EQ(first.size(), 64);
  ASSERT_EQ(second.size(), 64);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace vesk::core::testing
