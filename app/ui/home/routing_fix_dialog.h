#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariantMap>

#include "core/routing/egress_adapter.h"
#include "i18n/app_texts.h"
#include "providers/providers_fwd.h"

namespace vesk::ui {

// What the how-to-fix dialog of the IP-routing warning shows for one adapter.
struct RoutingFixContent {
  QString title;
  QString intro;
  QString stepSharing;
  QString stepIncoming;
  QString commandIntro;
  // Shown and copied, never run.
  QString command;
  QString copyLabel;
  QString footer;
  QString closeLabel;

  bool operator==(const RoutingFixContent&) const = default;
  QVariantMap toProperties() const;
};

RoutingFixContent routingFixContent(const core::EgressAdapter& adapter,
                                    const i18n::AppTexts& texts);

// Opens the dialog on the root navigator; its copy button puts the command on the clipboard and
// says so in a toast. Completes when the dialog closes.
QCoro::Task<void> showRoutingFixDialog(foundation::ProviderContainer& container,
                                       core::EgressAdapter adapter);

}  // namespace vesk::ui
