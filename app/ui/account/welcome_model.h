#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The welcome screen: imports a subscription link from the clipboard, and one that came as a deep
// link while no profile existed once the user confirms it. Busy while an import runs.
class WelcomeModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  bool busy() const { return busy_; }

  // Imports the clipboard's text as it is; an empty clipboard is an error notice.
  Q_INVOKABLE void pasteFromClipboard();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  // Takes the waiting deep link (once) and imports it when the user says so.
  void takePendingLink();
  QCoro::Task<void> confirmImport(std::string link);
  void importText(std::string text);

  bool busy_ = false;
  bool asking_ = false;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
