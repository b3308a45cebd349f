/*
 * Runs downloadToFile() against a local server through a forward proxy and checks its size cap,
 * the saved file and the failure texts. serve() builds the answer, and download() fetches it and
 * collects the reported byte counts in progress_, which tests clear before they judge it. The cap
 * is tried with and without a declared length, because the excess is known from the header in one
 * case and only from the received bytes in the other.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "event_loop.h"
#include "forward_proxy.h"
#include "raw_server.h"
#include "updates/app_update/installer_download.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using vesk::testing::await;

// A server that answers with `body`, with or without a declared length, through a real forward
// proxy as the app's "proxy" client goes.
class InstallerDownloadTest : public ::testing::Test {
 protected:
  InstallerDownloadTest() {
    foundation::HttpClientSettings settings;
    settings.timeouts = {5s, 5s, 5s};
    settings.retryDelay = 10ms;
    client_ = std::make_shared<foundation::AppHttpClient>("VeskVPN/1.6.3 (windows)", settings);
    client_->setProxyPort(proxy_.port());
  }

  // The handler captures body by value because it runs after serve() has returned. With no
  // declared length, closing the connection marks the end of the body.
  std::unique_ptr<vesk::testing::RawServer> serve(QByteArray body, bool declared) {
    return std::make_unique<vesk::testing::RawServer>(
        [body, declared](QTcpSocket& socket, const QByteArray&) {
          QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
          if (declared) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
          socket.write(head + "\r\n" + body);
          // Closes only after the pending bytes are written, so the body is not cut short.
          socket.disconnectFromHost();
        });
  }
  std::expected<std::int64_t, DownloadFailure> download(const vesk::testing::RawServer& server,
                                                        std::int64_t cap, const QString& file) {
    return await(downloadToFile(client_,
                                server.url("/app/windows/setup.exe").toString().toStdString(), file,
                                foundation::CancelToken(), cap,
                                [this](std::int64_t bytes) { progress_.push_back(bytes); }));
  }

  QTemporaryDir dir_;
  vesk::testing::ForwardProxy proxy_;
  std::shared_ptr<foundation::AppHttpClient> client_;
  std::vector<std::int64_t> progress_;
};

TEST_F(InstallerDownloadTest, ABodyOfTheCapIsWrittenWhole) {
  // Exactly the cap: 300000 bytes with a cap of 300000 must pass.
  const QByteArray body(300000, 'b');
  for (const bool declared : {true, false}) {
    progress_.clear();
    const QString file = dir_.filePath(declared ? "a.exe.part" : "b.exe.part");
    const auto server = serve(body, declared);
    const auto written = download(*server, body.size(), file);
    ASSERT_TRUE(written) << downloadFailureText(written.error());
    EXPECT_EQ(*written, body.size());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    // Neither group nor others may read the saved installer.
    EXPECT_EQ(saved.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back(), body.size());
  }
}

TEST_F(InstallerDownloadTest, OneByteMoreIsRefusedAndTheFileGoes) {
  const QByteArray body(300001, 'b');
  for (const bool declared : {true, false}) {
    const QString file = dir_.filePath("setup.exe.part");
    const auto server = serve(body, declared);
    // The body has 300001 bytes and the cap is 300000.
    const auto written = download(*server, body.size() - 1, file);
    ASSERT_FALSE(written);
    EXPECT_EQ(downloadFailureText(written.error()), "response larger than 300000 bytes");
    EXPECT_FALSE(QFile::exists(file));
  }
  // Declared too large, it is refused before the file is opened.
  progress_.clear();
  const auto server = serve(body, true);
  // The declared 300001 bytes exceed the cap of 10, so no progress is reported.
  EXPECT_FALSE(download(*server, 10, dir_.filePath("c.part")));
  EXPECT_TRUE(progress_.empty());
}

TEST_F(InstallerDownloadTest, AFileThatCannotBeWrittenFailsTheDownload) {
  const auto server = serve(QByteArray(1000, 'b'), true);
  // The folder named missing was not created, so the file cannot be opened.
  const auto written = download(*server, 1000, dir_.filePath("missing/setup.exe.part"));
  ASSERT_FALSE(written);
  EXPECT_EQ(downloadFailureText(written.error()), "FileSystemException");
  EXPECT_TRUE(std::holds_alternative<DownloadFileFailure>(written.error()));
}

}  // namespace
}  // namespace vesk::updates
