#pragma once

#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "providers/providers.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The about screen's update row: a manual check while connected, the account page while not,
// and the update dialog again once an update is on offer.
class AppUpdateTileModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  ~AppUpdateTileModel() override;

  // "offer", "check" (connected) or "website" (not connected).
  QString kind() const { return kind_; }
  QString title() const { return title_; }
  QString subtitle() const { return subtitle_; }
  // False while a manual check runs.
  bool enabled() const { return enabled_; }

  Q_INVOKABLE void tap();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void refresh();

  QString kind_ = QStringLiteral("website");
  QString title_;
  QString subtitle_;
  bool enabled_ = true;
};

// The manual check of the row: runs it and reports "up to date" with a success toast, a failed or
// refused check with an error notice; an offer opens the dialog through the check itself.
QCoro::Task<void> runManualUpdateCheck(foundation::ProviderContainer& container);

}  // namespace vesk::ui
