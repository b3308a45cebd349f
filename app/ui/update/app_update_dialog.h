#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include "providers/providers.h"
#include "updates/app_update/app_update_manifest.h"
#include "updates/app_update/app_update_view.h"

namespace vesk::ui {

// The update dialog's state for one offer: the offer view, then the install's phases as the
// update checker reports them, following the connection while open.
class AppUpdateDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the update dialog")
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(bool important READ important CONSTANT)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString failureKind READ failureKind NOTIFY changed)
  Q_PROPERTY(bool holdOpen READ holdOpen NOTIFY changed)

 public:
  AppUpdateDialogModel(foundation::ProviderContainer& container, updates::AppUpdateManifest offer);
  ~AppUpdateDialogModel() override;

  // "offer", "downloading", "verifying", "installing" or "failed".
  QString phase() const { return phase_; }
  // The offer's text: its version and installer size.
  QString body() const { return body_; }
  bool important() const { return offer_.important; }
  bool connected() const { return connected_; }
  // The line over the progress bar while downloading, verifying or installing.
  QString progressText() const { return progressText_; }
  // The share downloaded, from 0 to 1; -1 when the bar runs without a known end.
  double progress() const { return progress_; }
  // "download", "damaged" or "launch" in the failed phase.
  QString failureKind() const { return failureKind_; }
  // Downloading, verifying and installing: neither Escape nor a click outside closes it.
  bool holdOpen() const { return holdOpen_; }

  // "Install": starts the download of the offer; the dialog stays open.
  Q_INVOKABLE void install();
  // "Cancel" while downloading: back to the offer view.
  Q_INVOKABLE void cancelDownload();

 signals:
  void changed();

 private:
  void refresh();

  foundation::ProviderContainer& container_;
  updates::AppUpdateManifest offer_;
  foundation::ProviderSubscription state_;
  foundation::ProviderSubscription connection_;
  foundation::ProviderSubscription texts_;
  QString phase_ = QStringLiteral("offer");
  QString body_;
  bool connected_ = false;
  QString progressText_;
  double progress_ = -1;
  QString failureKind_;
  bool holdOpen_ = false;
};

// Shows the update dialog for `offer` on the root navigator; the user's answer, none when it was
// closed otherwise (or there is no navigator).
QCoro::Task<std::optional<updates::AppUpdateChoice>> showAppUpdateDialog(
    foundation::ProviderContainer& container, updates::AppUpdateManifest offer);

}  // namespace vesk::ui
