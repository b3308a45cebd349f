#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vesk::ui {

// The app's icon glyphs: line drawings on a 24 x 24 grid, stroked in the colour they are drawn
// with. An unknown name has no glyph.
QByteArray iconGlyph(const QString& name);
QStringList iconNames();

// The whole SVG document of a glyph in one colour ("#rrggbb" with its alpha apart).
QByteArray iconDocument(const QString& name, const QString& colorName, double opacity);

}  // namespace vesk::ui
