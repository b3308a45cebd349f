/*
 * Puts the page together in one string: shots are first gathered under a heading made of locale,
 * theme and size, then written as one section per heading, each picture linking to its own file.
 */
#include "contact_sheet.h"

#include <map>

namespace vesk::tools {

QString contactSheet(const std::vector<Shot>& shots) {
  // The map sorts the headings, so dark comes before light, while shots within a group keep the
  // order they were taken in. The pointers refer into the caller's vector, which must not change
  // meanwhile.
  std::map<QString, std::vector<const Shot*>> groups;
  for (const auto& shot : shots)
    groups[shot.locale + " · " + shot.theme + " · " + shot.size].push_back(&shot);
  QString html = QStringLiteral(
      "<!doctype html><meta charset=\"utf-8\"><title>Vesk VPN screenshots</title>"
      "<style>body{font-family:sans-serif;margin:24px}figure{display:inline-block;margin:8px;"
      "vertical-align:top}img{max-width:320px;max-height:320px;border:1px solid #8884}"
      "figcaption{font-size:12px}</style><h1>Vesk VPN screenshots</h1>");
  for (const auto& [title, group] : groups) {
    html += "<h2>" + title.toHtmlEscaped() + "</h2>";
    for (const auto* shot : group)
      html += "<figure><a href=\"" + shot->file.toHtmlEscaped() + "\"><img src=\"" +
              shot->file.toHtmlEscaped() + "\"></a><figcaption>" + shot->name.toHtmlEscaped() +
              "</figcaption></figure>";
  }
  return html;
}

}  // namespace vesk::tools
