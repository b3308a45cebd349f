/*
 * Holds the glyphs as SVG fragments and wraps one of them into a complete document on request. The
 * fragments carry no colour of their own: iconDocument() puts stroke, line width and opacity on a
 * surrounding group and swaps the class markers for real fill attributes. Lookups and the name
 * list read the same table, so a new entry shows up in both without further work.
 */
#include "ui/components/icon_glyphs.h"

#include <map>

namespace vesk::ui {
namespace {

// A fragment holds shapes without an svg root, in coordinates from 0 to 24 to fit the viewBox that
// iconDocument() writes. Shapes are drawn as outlines unless marked: class="dot" makes a filled
// shape without an outline, class="fill" a filled one that keeps it. The markers are matched as
// exact text, so other spacing or quotes would leave the shape unfilled.
const std::map<QString, QByteArray>& glyphs() {
  // Built once, on the first call, and constant afterwards, so the returned reference stays valid
  // while the program runs. Names are case-sensitive, and a name listed twice would silently keep
  // just one of its glyphs.
  static const std::map<QString, QByteArray> table{
      {"info",
       R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5"/><circle cx="12" cy="7.5" r="0.6" class="dot"/>)"},
      {"warning",
       R"(<path d="M12 3.5 2.8 19.5h18.4z"/><path d="M12 10v4.5"/><circle cx="12" cy="17" r="0.6" class="dot"/>)"},
      {"error",
       R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/><circle cx="12" cy="16.5" r="0.6" class="dot"/>)"},
      {"check", R"(<path d="M4.5 12.5 9.5 17.5 19.5 6.5"/>)"},
      {"checkCircle", R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 12.5 10.5 15.5 16.5 9"/>)"},
      {"close", R"(<path d="M6 6 18 18M18 6 6 18"/>)"},
      {"chevronEnd", R"(<path d="M9 5.5 15.5 12 9 18.5"/>)"},
      {"back", R"(<path d="M19.5 12h-15M10.5 5.5 4 12l6.5 6.5"/>)"},
      {"home", R"(<path d="M3.5 11 12 4l8.5 7"/><path d="M6 9.5V20h4.5v-5.5h3V20H18V9.5"/>)"},
      {"settings",
       R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.8v3M12 18.2v3M2.8 12h3M18.2 12h3M5.5 5.5l2.1 2.1M16.4 16.4l2.1 2.1M5.5 18.5l2.1-2.1M16.4 7.6l2.1-2.1"/><circle cx="12" cy="12" r="6.2"/>)"},
      {"openInBrowser",
       R"(<path d="M13.5 4.5h6v6M19.5 4.5 11 13"/><path d="M17 14v5.5H4.5V7H10"/>)"},
      {"themeLight",
       R"(<circle cx="12" cy="12" r="4"/><path d="M12 2.5V5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/>)"},
      {"themeDark", R"(<path d="M19.5 14.5A8 8 0 0 1 9.5 4.5a8 8 0 1 0 10 10z"/>)"},
      {"block", R"(<circle cx="12" cy="12" r="8.5"/><path d="M6 6 18 18"/>)"},
      {"windowClose",
       R"(<rect x="3.5" y="4.5" width="17" height="15" rx="2"/><path d="M3.5 8.5h17M9.5 11.5l5 5M14.5 11.5l-5 5"/>)"},
      {"login", R"(<path d="M12 3.5v8"/><path d="M7 6.5a7.5 7.5 0 1 0 10 0"/>)"},
      {"minimize", R"(<rect x="3.5" y="4.5" width="17" height="15" rx="2"/><path d="M8 15.5h8"/>)"},
      {"memory",
       R"(<rect x="6.5" y="6.5" width="11" height="11" rx="1.5"/><path d="M9.5 3v3.5M14.5 3v3.5M9.5 17.5V21M14.5 17.5V21M3 9.5h3.5M3 14.5h3.5M17.5 9.5H21M17.5 14.5H21"/>)"},
      {"link",
       R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.2 1.2"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.2-1.2"/>)"},
      {"support",
       R"(<path d="M4.5 14v-2a7.5 7.5 0 0 1 15 0v2"/><rect x="3.5" y="13" width="4" height="6" rx="1.5"/><rect x="16.5" y="13" width="4" height="6" rx="1.5"/><path d="M18.5 19a3 3 0 0 1-3 2.5H13"/>)"},
      {"send", R"(<path d="M21 3.5 3 10.5l7 3 3 7z"/><path d="M21 3.5 10 13.5"/>)"},
      {"document",
       R"(<path d="M6 3.5h8l4.5 4.5v12.5H6z"/><path d="M14 3.5V8h4.5M9 12.5h6M9 16h6"/>)"},
      {"shield", R"(<path d="M12 3 19.5 6v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z"/>)"},
      {"update", R"(<path d="M12 4v11M7 10.5l5 5 5-5"/><path d="M4.5 19.5h15"/>)"},
      {"speed",
       R"(<path d="M4 17a8.5 8.5 0 1 1 16 0"/><path d="M12 13.5l4-5"/><circle cx="12" cy="14" r="0.8" class="dot"/>)"},
      {"sort", R"(<path d="M4 6.5h11M4 12h7M4 17.5h4"/><path d="M18 5v14M15 16l3 3 3-3"/>)"},
      {"mail",
       R"(<rect x="3" y="5.5" width="18" height="13" rx="2"/><path d="M3.5 7 12 13l8.5-6"/>)"},
      {"refresh", R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4.5v4h-4"/>)"},
      {"noConnection",
       R"(<path d="M2.5 8.5a14 14 0 0 1 5-2.8M21.5 8.5a14 14 0 0 0-9.5-3.6M5.5 12a9.5 9.5 0 0 1 3.5-2M18.5 12a9.5 9.5 0 0 0-2.8-1.7M9 15.2a4.5 4.5 0 0 1 6 0"/><circle cx="12" cy="18.5" r="0.6" class="dot"/><path d="M3.5 3.5 20.5 20.5"/>)"},
      {"more",
       R"(<circle cx="12" cy="5.5" r="0.8" class="dot"/><circle cx="12" cy="12" r="0.8" class="dot"/><circle cx="12" cy="18.5" r="0.8" class="dot"/>)"},
      {"paste",
       R"(<rect x="5" y="4.5" width="14" height="16" rx="2"/><path d="M9 4.5V3h6v1.5M9 10h6M9 14h6"/>)"},
      {"personAdd",
       R"(<circle cx="9.5" cy="8" r="3.5"/><path d="M3 19.5a6.5 6.5 0 0 1 13 0M18.5 8v6M15.5 11h6"/>)"},
      {"clock", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)"},
      {"globe",
       R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c-2.8 3-4 6-4 9s1.2 6 4 9M12 3c2.8 3 4 6 4 9s-1.2 6-4 9"/>)"},
      {"arrowUp", R"(<path d="M12 19.5v-15M5.5 11 12 4.5l6.5 6.5"/>)"},
      {"arrowDown", R"(<path d="M12 4.5v15M5.5 13l6.5 6.5 6.5-6.5"/>)"},
      {"rotate",
       R"(<path d="M4.5 12a7.5 7.5 0 0 1 12.8-5.3L19.5 9"/><path d="M19.5 4.5V9H15"/><path d="M19.5 12a7.5 7.5 0 0 1-12.8 5.3L4.5 15"/><path d="M4.5 19.5V15H9"/>)"},
      {"clearAll",
       R"(<path d="M4 7h16M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13"/><path d="M10 11v5.5M14 11v5.5"/>)"},
      {"bell", R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5h4"/>)"},
      {"theme",
       R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 3.5v17a8.5 8.5 0 0 0 0-17z" class="fill"/>)"},
      {"language",
       R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c-4.5 5-4.5 12 0 17M12 3.5c4.5 5 4.5 12 0 17"/>)"},
      {"lock",
       R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V8a4 4 0 0 1 8 0v2.5"/>)"},
      {"visibility",
       R"(<path d="M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)"},
      {"visibilityOff",
       R"(<path d="M2.5 12s3.5-6.5 9.5-6.5c1.7 0 3.2.5 4.5 1.3M21.5 12s-3.5 6.5-9.5 6.5c-1.7 0-3.2-.5-4.5-1.3"/><path d="M9.9 14.1a3 3 0 0 1 4.2-4.2M3.5 20.5 20.5 3.5"/>)"},
      {"copy",
       R"(<rect x="8.5" y="8.5" width="12" height="12" rx="2"/><path d="M15.5 8.5V5.5a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3"/>)"},
      {"logout",
       R"(<path d="M14 4.5H6.5a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2H14"/><path d="M10 12h10.5M17 8.5l3.5 3.5-3.5 3.5"/>)"},
      {"person", R"(<circle cx="12" cy="8" r="3.5"/><path d="M5 19.5a7 7 0 0 1 14 0"/>)"},
  };
  return table;
}

}  // namespace

QByteArray iconGlyph(const QString& name) {
  // Bound by reference, because plain auto would copy the whole map on each lookup.
  const auto& table = glyphs();
  const auto found = table.find(name);
  // An empty array stands for an unknown name. Icon::known() and iconDocument() both rely on this,
  // so a table entry must never be empty.
  return found == table.end() ? QByteArray() : found->second;
}

QStringList iconNames() {
  QStringList names;
  // The names come in the map's sorted order, not in the order of the table: "arrowDown" and
  // "arrowUp" come first, then "back".
  for (const auto& [name, glyph] : glyphs()) names << name;
  return names;
}

// For "check", "#ff0000" and 0.5 the result is an svg root with a group of stroke="#ff0000" and
// opacity="0.500" around the one path of the tick. The colour is inserted as given, so it must be
// in a form that SVG understands.
QByteArray iconDocument(const QString& name, const QString& colorName, double opacity) {
  // A copy, so the replacements below leave the table untouched and the next call can use another
  // colour.
  auto glyph = iconGlyph(name);
  // An unknown name gives an empty document rather than an empty drawing, which Icon::paint()
  // takes as the sign to draw nothing.
  if (glyph.isEmpty()) return {};
  const auto color = colorName.toUtf8();
  // The group's stroke would add half its width to the radius, turning a dot of 0.6 into one of
  // 1.5, so it is switched off here.
  glyph.replace("class=\"dot\"", "fill=\"" + color + "\" stroke=\"none\"");
  // The stroke is inherited here, so the filled half of "theme" keeps the same outer edge as the
  // circle around it.
  glyph.replace("class=\"fill\"", "fill=\"" + color + "\"");
  // The opacity is written with three fixed decimals and a dot in every locale, as SVG needs: an
  // alpha of 128 out of 255 becomes 0.502.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
         "height=\"24\"><g fill=\"none\" stroke=\"" +
         color + "\" opacity=\"" + QByteArray::number(opacity, 'f', 3) +
         "\" stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" + glyph +
         "</g></svg>";
}

}  // namespace vesk::ui
