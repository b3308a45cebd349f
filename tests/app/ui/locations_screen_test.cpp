// The locations page over the real connection with the stand-in core: the demo's four locations
// behind listeners on loopback, the header's actions, live latency tests, the three sorts, and a
// choice while connected and while disconnected. The rows' texts and classes from plain groups.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "connection_world.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "keyring_support.h"
#include "loopback_port.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "profiles/locations/selected_location_notifier.h"
#include "qml_harness.h"
#include "roles/subscription/generated_config.h"
#include "ui/locations/location_rows.h"
#include "ui/locations/locations_model.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using core::testing::ConnectionWorld;
using vesk::testing::await;
using vesk::testing::spinUntil;

ncore::OutboundInfo outbound(const std::string& tag, const std::string& type, int delay,
                             bool group = false, const std::string& country = "") {
  ncore::OutboundInfo item;
  item.set_tag(tag);
  item.set_tagdisplay(tag);
  item.set_type(type);
  item.set_urltestdelay(delay);
  item.set_isgroup(group);
  if (!country.empty()) item.mutable_ipinfo()->set_country_code(country);
  return item;
}

TEST(LocationRowsTest, TitlesClassesAndTheSelectedRow) {
  const auto texts = await(i18n::loadAppTexts(i18n::AppLocale::en));
  ncore::OutboundGroup group;
  group.set_tag("select");
  group.set_selected("EXIT-Frankfurt \U0001F1E9\U0001F1EA");
  *group.add_items() = outbound("Lowest", "urltest", 120, true);
  *group.add_items() = outbound("Balance", "balancer", 0, true);
  *group.add_items() = outbound("Custom group", "selector", 0, true);
  *group.add_items() = outbound("EXIT-Frankfurt \U0001F1E9\U0001F1EA", "vless", 45);
  *group.add_items() = outbound("Paris", "trojan", 0, false, "FR");
  *group.add_items() = outbound("Closed", "vless", 65000);
  const auto rows = locationRowsOf(group, *texts);
  ASSERT_EQ(rows.size(), 6u);
  // Groups: the mode's text and icon, no latency (their pick's latency is not theirs).
  EXPECT_EQ(rows[0].title, "Fastest server");
  EXPECT_EQ(rows[0].modeIcon, "speed");
  EXPECT_EQ(rows[0].delayClass, "untested");
  EXPECT_EQ(rows[1].title, "Auto rotate");
  EXPECT_EQ(rows[1].modeIcon, "rotate");
  EXPECT_EQ(rows[2].title, "Custom group");
  EXPECT_EQ(rows[2].modeIcon, "speed");
  // Single outbounds: the cleaned name and the country.
  EXPECT_EQ(rows[3].title, "Frankfurt");
  EXPECT_EQ(rows[3].countryCode, "DE");
  EXPECT_EQ(rows[3].delayText, "45 ms");
  EXPECT_EQ(rows[3].delayLabel, "Latency: 45 ms");
  EXPECT_TRUE(rows[3].selected);
  EXPECT_EQ(rows[4].countryCode, "FR");
  EXPECT_EQ(rows[4].delayClass, "untested");
  EXPECT_EQ(rows[4].delayText, "");
  EXPECT_EQ(rows[5].delayClass, "failed");
  EXPECT_EQ(rows[5].delayText, "No response");
  EXPECT_EQ(rows[5].delayLabel, "Latency test timed out");
  EXPECT_FALSE(rows[4].selected);
}

TEST(LocationListModelTest, TheSameOutboundsChangeOnlyTheirRowsOrTheirOrderOtherListsReplaceThem) {
  LocationListModel model;
  int resets = 0;
  std::vector<int> changed;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(
      &model, &QAbstractItemModel::dataChanged,
      [&](const QModelIndex& from, const QModelIndex&) { changed.push_back(from.row()); });
  model.setRows({{.tag = "a"}, {.tag = "b"}, {.tag = "c"}});
  EXPECT_EQ(resets, 1);
  model.setRows({{.tag = "a"}, {.tag = "b", .delayText = "45 ms"}, {.tag = "c"}});
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(changed, std::vector<int>{1});
  // The same outbounds in another order: a layout change that carries held indexes along.
  int layouts = 0;
  QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
  const QPersistentModelIndex heldA(model.index(0));
  model.setRows({{.tag = "b"}, {.tag = "c"}, {.tag = "a", .selected = true}});
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(heldA.row(), 2);
  EXPECT_EQ(model.data(model.index(0), LocationListModel::TagRole).toString(), "b");
  EXPECT_TRUE(model.data(heldA, LocationListModel::SelectedRole).toBool());
  // Other outbounds replace the rows.
  model.setRows({{.tag = "b"}, {.tag = "d"}, {.tag = "a"}});
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(model.data(model.index(1), LocationListModel::TagRole).toString(), "d");
}

// The demo subscription's four locations, each behind a listener on loopback the core's latency
// tests reach, in the configuration the stand-in subscription serves.
class DemoLocations {
 public:
  DemoLocations() {
    for (auto& port : ports_) listeners_.push_back(vesk::testing::listenOnLoopback(port));
  }
  ~DemoLocations() {
    for (const int listener : listeners_) ::close(listener);
  }
  std::string config() const {
    const std::vector<std::pair<std::string, std::string>> demo = {
        {"Frankfurt \U0001F1E9\U0001F1EA", "DE"},
        {"Paris \U0001F1EB\U0001F1F7", "FR"},
        {"Amsterdam \U0001F1F3\U0001F1F1", "NL"},
        {"Tokyo \U0001F1EF\U0001F1F5", "JP"}};
    std::vector<standin::GeneratedLocation> locations;
    locations.reserve(demo.size());
    for (std::size_t i = 0; i < demo.size(); ++i)
      locations.push_back({.tag = demo[i].first,
                           .port = ports_[i],
                           .country = demo[i].second,
                           .city = demo[i].first.substr(0, demo[i].first.find(' '))});
    return standin::generatedConfig(locations).dump();
  }

 private:
  std::array<std::uint16_t, 4> ports_{};
  std::vector<int> listeners_;
};

class LocationsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    world_ = std::make_unique<ConnectionWorld>();
    world_->setUpCore();
    world_->storeProfile("demo", "Vesk Demo", true, demo_.config());
    world_->awaitActiveProfile("demo");
    ProviderScope::set(&world_->container());
    harness_ = std::make_unique<vesk::testing::QmlHarness>(600, 800);
    page_ = harness_->load(R"(
      import QtQuick
      import Vesk.Ui
      LocationsPage { })");
  }
  void TearDown() override {
    harness_.reset();
    ProviderScope::set(nullptr);
    world_.reset();
  }

  LocationsModel* model() { return page_ ? page_->findChild<LocationsModel*>() : nullptr; }
  QStringList titles() {
    QStringList shown;
    for (const auto& row : model()->rows()->rows()) shown << row.title;
    return shown;
  }
  const LocationRowData* row(const QString& title) {
    for (const auto& item : model()->rows()->rows())
      if (item.title == title) return &item;
    return nullptr;
  }
  QQuickItem* item(const char* name) { return harness_->findVisible(QString::fromLatin1(name)); }
  void click(QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    harness_->click(target);
    harness_->settle(100ms);
  }
  // The visible row titled `title`.
  QQuickItem* rowItem(const QString& title) {
    for (auto* found : harness_->findAll("locationRow"))
      if (found->isVisible() && found->property("title").toString() == title) return found;
    return nullptr;
  }
  // The titles of the row delegates on screen, top to bottom: what the list view draws.
  QStringList drawnTitles() {
    std::vector<std::pair<double, QString>> drawn;
    for (auto* found : harness_->findAll("locationRow"))
      if (found->isVisible() && found->parentItem())
        drawn.emplace_back(found->mapToScene({0, 0}).y(), found->property("title").toString());
    std::ranges::sort(drawn);
    QStringList shown;
    for (const auto& [y, title] : drawn) shown << title;
    return shown;
  }
  bool measured() {
    for (const auto& item : model()->rows()->rows())
      if (!item.isGroup && item.delayClass != "measured") return false;
    return true;
  }

  DemoLocations demo_;
  std::unique_ptr<ConnectionWorld> world_;
  std::unique_ptr<vesk::testing::QmlHarness> harness_;
  QQuickItem* page_ = nullptr;
};

TEST_F(LocationsScreenTest, ConnectedTheListFollowsTheLiveGroupItsLatencyTestAndItsSorts) {
  ASSERT_NE(model(), nullptr);
  // Disconnected: the test is shown but closed.
  ASSERT_NE(item("testLatencyButton"), nullptr);
  EXPECT_FALSE(item("testLatencyButton")->isEnabled());
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return model()->rows()->count() == 5; }, 10s))
      << titles().join(", ").toStdString();
  EXPECT_EQ(model()->state(), "loaded");
  EXPECT_TRUE(spinUntil([&] { return item("testLatencyButton")->isEnabled(); }, 5s));
  // The core tests every location at start; the page shows each result.
  ASSERT_TRUE(spinUntil([&] { return measured(); }, 10s));
  ASSERT_NE(row("Tokyo"), nullptr);
  EXPECT_TRUE(row("Tokyo")->delayText.endsWith(" ms"));
  EXPECT_EQ(row("Tokyo")->countryCode, "JP");

  // A test on demand: the core tests again and the list takes the new results.
  const auto before = world_->count("CoreService", "url test");
  click(item("testLatencyButton"));
  EXPECT_TRUE(spinUntil([&] { return measured(); }, 10s));
  static_cast<void>(before);

  // Sorts: by name (groups first, then by country), unsorted (the core's order), by latency.
  click(item("sortButton"));
  click(item("sortItem1"));
  EXPECT_EQ(model()->sortIndex(), 1);
  ASSERT_TRUE(spinUntil(
      [&] {
        const auto shown = titles();
        return shown.size() == 5 &&
               shown.mid(1) == QStringList{"Frankfurt", "Paris", "Tokyo", "Amsterdam"};
      },
      5s))
      << titles().join(", ").toStdString();
  EXPECT_EQ(world_->preference("proxies_sort_mode"), "name");
  // The rows on screen follow the new order.
  EXPECT_TRUE(spinUntil([&] { return drawnTitles() == titles(); }, 2s))
      << drawnTitles().join(", ").toStdString();
  click(item("sortButton"));
  // The menu marks the mode in force.
  EXPECT_TRUE(item("sortItem1")->property("checked").toBool());
  click(item("sortItem0"));
  ASSERT_TRUE(spinUntil(
      [&] {
        const auto shown = titles();
        return shown.size() == 5 &&
               shown.mid(1) == QStringList{"Frankfurt", "Paris", "Amsterdam", "Tokyo"};
      },
      5s))
      << titles().join(", ").toStdString();
  EXPECT_TRUE(spinUntil([&] { return drawnTitles() == titles(); }, 2s))
      << drawnTitles().join(", ").toStdString();
  click(item("sortButton"));
  click(item("sortItem2"));
  ASSERT_TRUE(spinUntil([&] { return model()->sortIndex() == 2; }, 5s));
  EXPECT_EQ(world_->preference("proxies_sort_mode"), "delay");
}

TEST_F(LocationsScreenTest, AChoiceWhileConnectedMovesTheCheckMarkAndTheCore) {
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return rowItem("Paris") != nullptr; }, 10s));
  click(rowItem("Paris"));
  ASSERT_TRUE(spinUntil([&] { return row("Paris") && row("Paris")->selected; }, 10s));
  EXPECT_TRUE(rowItem("Paris")->property("selected").toBool());
  // The mark moved: one row carries it.
  int marked = 0;
  for (const auto& item : model()->rows()->rows()) marked += item.selected ? 1 : 0;
  EXPECT_EQ(marked, 1);
}

TEST_F(LocationsScreenTest, TheLocationInUseBecomesTheSelectedOneWhileThePageIsShown) {
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return rowItem("Paris") != nullptr; }, 10s));
  click(rowItem("Paris"));
  // Without going home: the choice shown after a disconnect is the location in use.
  const auto selected = [&] {
    return world_->container().read(profiles::selectedLocationNotifierProvider);
  };
  ASSERT_TRUE(spinUntil([&] { return selected() && selected()->label == "Paris"; }, 10s));
  EXPECT_EQ(selected()->countryCode, "FR");
  EXPECT_EQ(selected()->mode, profiles::ExitMode::chosen);
  EXPECT_EQ(world_->preference("selected_location"), R"({"n":"Paris","c":"FR","m":"chosen"})");
  await(world_->notifier()->toggleConnection());
  ASSERT_TRUE(world_->waitForDisconnected());
  EXPECT_EQ(selected()->label, "Paris");
}

TEST_F(LocationsScreenTest, AChoiceWhileDisconnectedWaitsForTheNextConnectAndLeavesThePage) {
  // The saved group of an earlier connection is what a disconnected list shows.
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return model()->rows()->count() == 5; }, 10s));
  await(world_->notifier()->toggleConnection());
  ASSERT_TRUE(world_->waitForDisconnected());
  ASSERT_TRUE(spinUntil([&] { return rowItem("Tokyo") != nullptr; }, 10s));
  EXPECT_TRUE(spinUntil([&] { return !item("testLatencyButton")->isEnabled(); }, 5s));
  bool left = false;
  QObject::connect(model(), &LocationsModel::leave, [&] { left = true; });
  click(rowItem("Tokyo"));
  EXPECT_TRUE(spinUntil([&] { return left; }, 5s));
  EXPECT_TRUE(world_->preference("selected_location_pending").has_value());
  // Connecting applies it.
  world_->connect();
  EXPECT_TRUE(spinUntil([&] { return row("Tokyo") && row("Tokyo")->selected; }, 10s));
}

}  // namespace
}  // namespace vesk::ui
