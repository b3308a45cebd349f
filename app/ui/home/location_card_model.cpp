/*
 * Fills the location card from the live outbound while connected and from the remembered selection
 * otherwise. The listeners store the connection status, the selection, the texts and the outbound,
 * and lead to rebuild, which picks one of the two content builders and emits changed only when the
 * content differs.
 */
#include "ui/home/location_card_model.h"

#include "core/outbounds/active_proxy_notifier.h"
#include "core/outbounds/outbound_country.h"
#include "profiles/locations/exit_location.h"
#include "profiles/locations/selected_location_notifier.h"
#include "ui/locations/location_in_use.h"

namespace vesk::ui {
namespace {

// The core reports an empty outbound when its stream failed or the group is missing.
bool isEmptyOutbound(const ncore::OutboundInfo& outbound) {
  // Both names must be empty; an outbound with either one still counts as a location.
  return outbound.tag().empty() && outbound.tagdisplay().empty();
}

}  // namespace

QString exitModeText(profiles::ExitMode mode, const i18n::AppTexts& texts) {
  switch (mode) {
    case profiles::ExitMode::fastest:
      return texts.pages().proxies().fastestServer();
    case profiles::ExitMode::rotate:
      return texts.pages().proxies().autoRotate();
    case profiles::ExitMode::chosen:
      break;
  }
  // Reached for a chosen server: the empty text leaves the card without a subtitle, and the title
  // alone names it.
  return {};
}

LocationCardContent activeLocationContent(const ncore::OutboundInfo& outbound,
                                          const i18n::AppTexts& texts) {
  const auto described = profiles::describeExitLocation(outbound, texts);
  LocationCardContent content{.live = true};
  content.title = QString::fromStdString(described.label);
  const auto mode = exitModeText(described.mode, texts);
  // When the label is already the mode's text, the subtitle stays empty so that the card does not
  // say the same thing twice.
  if (mode != content.title) content.subtitle = mode;
  content.countryCode = QString::fromStdString(core::outboundCountryCode(outbound));
  content.latency = presentLatency(outbound.urltestdelay(), texts);
  content.accessibleName =
      texts.pages().proxies().activeProxy() + QStringLiteral(": ") + content.title;
  return content;
}

LocationCardContent placeholderLocationContent(
    const std::optional<profiles::SelectedLocation>& selected, const i18n::AppTexts& texts) {
  LocationCardContent content;
  if (selected) {
    content.title = QString::fromStdString(selected->label);
    const auto mode = exitModeText(selected->mode, texts);
    if (mode != content.title) content.subtitle = mode;
    content.countryCode = QString::fromStdString(selected->countryCode);
  } else {
    content.title = texts.pages().proxies().selectLocation();
    content.subtitle = texts.pages().proxies().tapToChoose();
  }
  // Joins both lines for a screen reader; without a subtitle there is no trailing colon.
  content.accessibleName =
      content.subtitle.isEmpty() ? content.title : content.title + ": " + content.subtitle;
  return content;
}

void LocationCardModel::attached(foundation::ProviderContainer& container) {
  using Status = foundation::AsyncValue<ShellConnectionStatus>;
  using Outbound = foundation::AsyncValue<ncore::OutboundInfo>;
  using Selected = std::optional<profiles::SelectedLocation>;
  keep(container.listen(
      shellConnectionStatusProvider,
      [this](const Status*, const Status& next) {
        // A status that carries an error counts as not connected, even if it also holds a value.
        connected_ = next.hasValue() && !next.hasError() &&
                     *next.valueOrNone() == ShellConnectionStatus::connected;
        rebuild();
      },
      true));
  keep(container.listen(
      profiles::selectedLocationNotifierProvider,
      [this](const Selected*, const Selected& next) {
        selected_ = next;
        rebuild();
      },
      true));
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    rebuild();
  });
  // Comes after followTexts because outboundChanged skips keepSelectedLocationInStep while the
  // texts are missing, and texts that arrive later only run rebuild, which does not catch up on
  // it.
  keep(container.listen(
      core::activeProxyNotifierProvider,
      [this](const Outbound*, const Outbound& next) { outboundChanged(next); }, true));
}

void LocationCardModel::outboundChanged(const foundation::AsyncValue<ncore::OutboundInfo>& next) {
  // An error or an empty outbound clears the stored one, so the card falls back to the selection
  // instead of showing a location that is no longer reported.
  const auto value = next.hasError() ? std::nullopt : next.valueOrNone();
  outbound_ = value && !isEmptyOutbound(*value) ? value : std::nullopt;
  if (outbound_ && texts_) keepSelectedLocationInStep(*container(), *outbound_, *texts_);
  rebuild();
}

void LocationCardModel::rebuild() {
  if (!texts_) return;
  // Both conditions are needed: an outbound may still be stored after the connection ended, and a
  // new connection may not have reported one yet. In either case the placeholder is shown.
  auto next = connected_ && outbound_ ? activeLocationContent(*outbound_, *texts_)
                                      : placeholderLocationContent(selected_, *texts_);
  if (next == content_) return;
  content_ = std::move(next);
  emit changed();
}

}  // namespace vesk::ui
