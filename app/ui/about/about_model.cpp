/*
 * Feeds the about page from the translations and the app information, and builds the text its copy
 * action puts on the clipboard. Attaching fixes the year and subscribes to both providers; a
 * change in either runs refresh(), which reads both again and signals the page. Copying is a
 * separate detached coroutine that works on the app information held at the moment of the call.
 */
#include "ui/about/about_model.h"

#include <stdexcept>

#include <QDate>

#include "async/unhandled_errors.h"
#include "directories/app_directories.h"
#include "i18n/translations.h"
#include "ui/about/describe_app_info.h"
#include "ui/links/link_settings.h"
#include "ui/platform/plugin_providers.h"
#include "updates/rulesets/rule_list_status.h"
#include "updates/rulesets/ruleset_store.h"

namespace vesk::ui {

QString aboutInfoText(const foundation::AppInfoEntity& info, const QString& directory) {
  const updates::RulesetStore store(directory);
  return QString::fromStdString(describeAppInfo(info) + "\n" + updates::ruleListStatusText(store));
}

// `info` is a copy owned by the coroutine, while `container` is a reference and has to outlive the
// wait for the directories.
QCoro::Task<void> copyAboutInfo(foundation::ProviderContainer& container,
                                foundation::AppInfoEntity info) {
  const auto directories = co_await container.future(foundation::appDirectoriesProvider);
  const auto text = aboutInfoText(info, directories.dataDir);
  if (!container.read(sharePluginProvider)->shareText(text))
    throw std::runtime_error("the clipboard did not take the text");
}

AboutModel::~AboutModel() = default;

void AboutModel::attached(foundation::ProviderContainer& container) {
  // The closing line keeps the year of the moment the page was built.
  year_ = QDate::currentDate().year();
  // The values handed over are ignored because refresh() reads both providers itself, so either
  // may load first.
  auto refreshOn = [this](const auto*, const auto&) { refresh(); };
  keep(container.listen(i18n::translationsProvider, refreshOn));
  keep(container.listen(foundation::appInfoProvider, refreshOn));
  refresh();
}

void AboutModel::refresh() {
  auto& c = *container();
  const auto info = c.read(foundation::appInfoProvider).valueOrNone();
  version_ = info ? QString::fromStdString(info->version) : QString();
  if (const auto texts = c.read(i18n::translationsProvider).valueOr(nullptr))
    copyright_ = texts->pages().about().copyright({.year = year_, .company = kCompanyName});
  emit changed();
}

void AboutModel::copyAboutInfo() {
  if (!container()) return;
  // The app information shown on the page; before it has loaded there is nothing to describe.
  const auto info = container()->read(foundation::appInfoProvider).valueOrNone();
  if (!info) return;
  foundation::runDetached(ui::copyAboutInfo(*container(), *info));
}

}  // namespace vesk::ui
