#pragma once

#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "providers/providers.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The settings screen: the values its rows show, read again whenever one of them changes, and
// the actions of its rows. Every change is written at once through the value's own holder.
class SettingsModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasActiveProfile READ hasActiveProfile NOTIFY changed)
  Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
  Q_PROPERTY(QString themeModeLabel READ themeModeLabel NOTIFY changed)
  Q_PROPERTY(QString closeActionLabel READ closeActionLabel NOTIFY changed)
  Q_PROPERTY(bool blockAds READ blockAds NOTIFY changed)
  Q_PROPERTY(bool autoStart READ autoStart NOTIFY changed)
  Q_PROPERTY(bool silentStart READ silentStart NOTIFY changed)
  Q_PROPERTY(bool memoryLimit READ memoryLimit NOTIFY changed)
  Q_PROPERTY(QString connectionTestUrl READ connectionTestUrl NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  ~SettingsModel() override;

  // Whether the account section shows the subscription card: an active profile has loaded.
  bool hasActiveProfile() const { return hasActiveProfile_; }
  QString languageName() const { return languageName_; }
  // "system", "light" or "dark".
  QString themeMode() const { return themeMode_; }
  QString themeModeLabel() const { return themeModeLabel_; }
  QString closeActionLabel() const { return closeActionLabel_; }
  bool blockAds() const { return blockAds_; }
  // Off while the start-at-login state loads or failed to load.
  bool autoStart() const { return autoStart_; }
  bool silentStart() const { return silentStart_; }
  // On when the core's memory limit is in force (the preference "disable_memory_limit" is false).
  bool memoryLimit() const { return memoryLimit_; }
  QString connectionTestUrl() const { return connectionTestUrl_; }

  Q_INVOKABLE void pickLanguage();
  Q_INVOKABLE void pickThemeMode();
  Q_INVOKABLE void pickCloseAction();
  Q_INVOKABLE void setBlockAds(bool on);
  Q_INVOKABLE void setAutoStart(bool on);
  Q_INVOKABLE void setSilentStart(bool on);
  Q_INVOKABLE void setMemoryLimit(bool on);
  // The value dialog of the connection test address.
  Q_INVOKABLE void editConnectionTestUrl();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  template <class P>
  void follow(const P& provider);
  void refresh();

  bool hasActiveProfile_ = false;
  QString languageName_;
  QString themeMode_ = QStringLiteral("system");
  QString themeModeLabel_;
  QString closeActionLabel_;
  bool blockAds_ = true;
  bool autoStart_ = false;
  bool silentStart_ = false;
  bool memoryLimit_ = false;
  QString connectionTestUrl_;
};

}  // namespace vesk::ui
