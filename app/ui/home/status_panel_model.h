#pragma once

#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "i18n/app_texts.h"
#include "ui/shell/shell_connection.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The foot of the sidebar: whether the connection is protected and, only while connected, the
// live upload and download rates and the downloaded total.
class ConnectionStatusPanelModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool protectedNow READ protectedNow NOTIFY changed)
  Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
  Q_PROPERTY(QString totalLabel READ totalLabel NOTIFY changed)
  // Empty while there are no figures.
  Q_PROPERTY(QString uploadRate READ uploadRate NOTIFY changed)
  Q_PROPERTY(QString downloadRate READ downloadRate NOTIFY changed)
  Q_PROPERTY(QString totalTraffic READ totalTraffic NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  bool protectedNow() const { return connected_; }
  QString statusLabel() const;
  QString totalLabel() const;
  QString uploadRate() const;
  QString downloadRate() const;
  QString totalTraffic() const;

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void followTraffic(bool connected);

  bool connected_ = false;
  std::optional<TrafficFigures> figures_;
  std::shared_ptr<const i18n::AppTexts> texts_;
  foundation::ProviderSubscription traffic_;
};

}  // namespace vesk::ui
