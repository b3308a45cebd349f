#pragma once

#include <QString>
#include <QStringList>

namespace vesk::ui {

// What the suggestion field offers for the typed text: the suggestions containing it (ignoring
// case) in their order; when fewer than two match, the typed text and then every suggestion that
// is not exactly it.
QStringList suggestionsFor(const QString& typed, const QStringList& suggestions);

}  // namespace vesk::ui
