// The home screen end to end: the real root view over the real connection, the stand-in core
// with a real latency test over loopback, the profile store and the preference store.
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTcpSocket>
#include <QTest>

#include "connection_world.h"
#include "keyring_support.h"
#include "loopback_port.h"
#include "profiles/locations/selected_location_notifier.h"
#include "shell_fixture.h"

namespace vesk::ui {
namespace {

using core::testing::ConnectionWorld;
using testing::spinUntil;
using namespace std::chrono_literals;

const std::string kGermany = "\U0001F1E9\U0001F1EA";

// A server on loopback, on a thread of its own, that sends `bytes` bytes to its first client and
// closes.
class SendingServer {
 public:
  explicit SendingServer(int bytes) {
    fd_ = vesk::testing::listenOnLoopback(port_);
    thread_ = std::jthread([fd = fd_, bytes] {
      const int client = ::accept(fd, nullptr, nullptr);
      if (client < 0) return;
      const std::string data(bytes, 'x');
      std::size_t sent = 0;
      while (sent < data.size()) {
        const auto n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    });
  }
  ~SendingServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_ = {};
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_ = 0;
  int fd_ = -1;
  std::jthread thread_;
};

// Fetches what `server` sends through the core's local proxy on `proxyPort`; the bytes read.
qint64 fetchThroughProxy(std::uint16_t proxyPort, std::uint16_t serverPort) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, proxyPort);
  if (!socket.waitForConnected(5000)) return -1;
  socket.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n")
                   .arg(serverPort)
                   .toLatin1());
  QByteArray received;
  while (socket.waitForReadyRead(3000)) received += socket.readAll();
  const auto body = received.indexOf("\r\n\r\n");
  return body < 0 ? -1 : received.size() - body - 4;
}

// A selector whose default is a proxy on a loopback port that accepts, so its latency test
// succeeds.
class HomeConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    listener_ = vesk::testing::listenOnLoopback(port_);
    engine_ = testing::shellEngine();
    world_ = std::make_unique<ConnectionWorld>();
    ASSERT_TRUE(
        spinUntil([&] { return world_->container().read(i18n::translationsProvider).hasValue(); }));
  }
  void TearDown() override {
    if (auto* view = engine::viewHostOf(engine_)) view->attachRootItem(nullptr);
    locale_ = {};
    root_.reset();
    world_.reset();
    if (listener_ >= 0) ::close(listener_);
  }

  std::string config() const {
    const auto port = std::to_string(port_);
    return R"({"outbounds":[
      {"type":"selector","tag":"select","outbounds":["EXIT-Berlin )" +
           kGermany + R"("],"default":"EXIT-Berlin )" + kGermany + R"("},
      {"type":"vless","tag":"EXIT-Berlin )" +
           kGermany + R"(","server":"127.0.0.1","server_port":)" + port + R"(}]})";
  }

  void open() {
    auto& view = *engine::viewHostOf(engine_);
    view.window()->resize(1000, 760);
    view.window()->show();
    root_ = std::make_unique<AppRoot>(world_->container(), view);
    locale_ = app::applyLocale(world_->container(), *root_);
    root_->attach();
    view.allowFirstFrame();
    ASSERT_TRUE(spinUntil([&] { return visible("homeScreen") != nullptr; }));
  }
  QQuickItem* visible(const QString& name) {
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (found) return;
      if (item->objectName() == name && item->isVisible()) found = item;
      for (auto* child : item->childItems())
        if (child->isVisible()) walk(child);
    };
    walk(engine::viewHostOf(engine_)->window()->contentItem());
    return found;
  }
  QString text(const QString& name) {
    auto* item = visible(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  void click(const QString& name) {
    auto* item = visible(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(engine::viewHostOf(engine_)->window(), Qt::LeftButton, {}, centre.toPoint());
  }

  std::unique_ptr<ConnectionWorld> world_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  VeskEngineRef engine_ = nullptr;
  std::unique_ptr<AppRoot> root_;
  foundation::ProviderSubscription locale_;
};

TEST_F(HomeConnectionTest, TheOrbConnectsAndTheCardsFollowTheCoreUntilItDisconnects) {
  // The core's local proxy on a port of this test's own, to carry traffic the figures count.
  const auto proxyPort = vesk::testing::freeLoopbackPort();
  world_->storeProfile("home", "Home", true, config(),
                       R"({"mixed-port": )" + std::to_string(proxyPort) + "}");
  world_->setUpCore();
  open();
  ASSERT_TRUE(spinUntil([&] { return text("orbLabel") == "Tap to connect"; }));
  EXPECT_EQ(text("locationTitle"), "Select location");
  EXPECT_EQ(text("statusLabel"), "Not protected");
  EXPECT_EQ(visible("statusRates"), nullptr);
  EXPECT_EQ(visible("totalTraffic"), nullptr);

  click("home_connection_button");
  ASSERT_TRUE(world_->waitForConnected());
  // Up, and the first latency test of the location in use answers.
  ASSERT_TRUE(spinUntil([&] { return text("orbLabel") == "Connected"; }, 10s));
  ASSERT_TRUE(spinUntil([&] { return visible("activeLocationCard") != nullptr; }));
  EXPECT_EQ(text("activeLocationTitle"), "Berlin");
  EXPECT_EQ(visible("activeLocationFlag")->property("countryCode").toString(), "DE");
  EXPECT_TRUE(text("latencyText").endsWith(" ms")) << text("latencyText").toStdString();
  EXPECT_EQ(text("statusLabel"), "Protected");
  // The core's figures, live: 3000 bytes fetched through its proxy show in the total.
  ASSERT_TRUE(spinUntil([&] { return visible("statusRates") != nullptr; }, 5s));
  EXPECT_TRUE(text("uploadRate").endsWith("B/s")) << text("uploadRate").toStdString();
  SendingServer server(3000);
  ASSERT_EQ(fetchThroughProxy(proxyPort, server.port()), 3000);
  ASSERT_TRUE(spinUntil(
      [&] { return text("totalTraffic") == QStringLiteral("Total traffic \u20662.93 KiB\u2069"); },
      5s))
      << text("totalTraffic").toStdString();
  // The location in use becomes the selected one.
  ASSERT_TRUE(spinUntil([&] {
    const auto selected = world_->container().read(profiles::selectedLocationNotifierProvider);
    return selected && selected->label == "Berlin" && selected->countryCode == "DE";
  }));

  click("home_connection_button");
  ASSERT_TRUE(world_->waitForDisconnected());
  ASSERT_TRUE(spinUntil([&] { return text("orbLabel") == "Tap to connect"; }));
  // Down: the placeholder shows the location used last.
  ASSERT_TRUE(spinUntil([&] { return text("locationTitle") == "Berlin"; }));
  EXPECT_EQ(visible("locationLeading")->property("countryCode").toString(), "DE");
  EXPECT_EQ(text("statusLabel"), "Not protected");
  EXPECT_EQ(visible("statusRates"), nullptr);
  EXPECT_EQ(visible("totalTraffic"), nullptr);
}

}  // namespace
}  // namespace vesk::ui
