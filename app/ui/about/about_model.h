#pragma once

#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "directories/app_info.h"
#include "providers/providers.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The about screen: the app's version, the closing line with the year the page was built in and
// the operator's name, and the copy of the installation's description for support requests.
class AboutModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString version READ version NOTIFY changed)
  Q_PROPERTY(QString copyright READ copyright NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  ~AboutModel() override;

  // Empty until the app information has loaded.
  QString version() const { return version_; }
  QString copyright() const { return copyright_; }

  // Puts the description of the installation and the rule lists in use on the clipboard; a
  // failure goes to the app's error hook and nothing is shown.
  Q_INVOKABLE void copyAboutInfo();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void refresh();

  int year_ = 0;
  QString version_;
  QString copyright_;
};

// The text the about screen's menu action copies: the description of `info`, a line break and
// the rule-list status of the rule sets under `directory`.
QString aboutInfoText(const foundation::AppInfoEntity& info, const QString& directory);

// The whole action: waits for the app directories, reads the rule-list status of the third one
// and puts the text with `info` on the clipboard; a failure is thrown.
QCoro::Task<void> copyAboutInfo(foundation::ProviderContainer& container,
                                foundation::AppInfoEntity info);

}  // namespace vesk::ui
