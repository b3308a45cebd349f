#pragma once

#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "i18n/app_texts.h"
#include "ncore.pb.h"
#include "profiles/locations/selected_location.h"
#include "ui/home/location_texts.h"
#include "ui/shell/shell_connection.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// What the location card shows: the location in use with its latency (live), or the one picked
// last, or the invitation to pick one.
struct LocationCardContent {
  bool live = false;
  QString title;
  // Empty when there is none.
  QString subtitle;
  // Empty for the globe.
  QString countryCode;
  // Live only.
  LatencyPresentation latency;
  QString accessibleName;
  bool operator==(const LocationCardContent&) const = default;
};

// "Fastest server", "Auto rotate", or nothing for a chosen location.
QString exitModeText(profiles::ExitMode mode, const i18n::AppTexts& texts);
LocationCardContent activeLocationContent(const ncore::OutboundInfo& outbound,
                                          const i18n::AppTexts& texts);
LocationCardContent placeholderLocationContent(
    const std::optional<profiles::SelectedLocation>& selected, const i18n::AppTexts& texts);

// The location card under the orb. While connected with an outbound in use it shows that
// location; otherwise the placeholder. Each outbound in use that names a concrete location
// becomes the selected location, so it stays shown after a disconnect.
class LocationCardModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
  Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
  Q_PROPERTY(QString latencyLabel READ latencyLabel NOTIFY changed)
  Q_PROPERTY(QString latencyColorRole READ latencyColorRole NOTIFY changed)
  Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  const LocationCardContent& content() const { return content_; }
  bool live() const { return content_.live; }
  QString title() const { return content_.title; }
  QString subtitle() const { return content_.subtitle; }
  QString countryCode() const { return content_.countryCode; }
  QString latencyText() const { return content_.latency.text; }
  QString latencyLabel() const { return content_.latency.accessibleLabel; }
  QString latencyColorRole() const { return content_.latency.colorRole; }
  QString accessibleName() const { return content_.accessibleName; }

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void outboundChanged(const foundation::AsyncValue<ncore::OutboundInfo>& next);
  void rebuild();

  bool connected_ = false;
  // None while there is no outbound in use.
  std::optional<ncore::OutboundInfo> outbound_;
  std::optional<profiles::SelectedLocation> selected_;
  std::shared_ptr<const i18n::AppTexts> texts_;
  LocationCardContent content_;
};

}  // namespace vesk::ui
