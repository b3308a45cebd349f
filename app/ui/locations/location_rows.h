#pragma once

#include <string>
#include <vector>

#include <QString>

#include "i18n/app_texts.h"
#include "ncore.pb.h"

namespace vesk::ui {

// One row of the locations list as it is drawn.
struct LocationRowData {
  std::string tag;
  QString title;
  // The flag's country; empty for a group, which shows `modeIcon` instead.
  QString countryCode;
  bool isGroup = false;
  // "rotate" for a rotating group, "speed" for any other group.
  QString modeIcon;
  // "measured", "failed" or "untested".
  QString delayClass;
  // "45 ms", "No response", or empty when untested; and what a screen reader says for it.
  QString delayText;
  QString delayLabel;
  bool selected = false;

  bool operator==(const LocationRowData&) const = default;
};

// The rows of `group` in its order: a group outbound titled by its mode (or its display tag), a
// single outbound by its cleaned name with its country; the latency class and text; selected when
// its tag is the group's selected one.
std::vector<LocationRowData> locationRowsOf(const ncore::OutboundGroup& group,
                                            const i18n::AppTexts& texts);

}  // namespace vesk::ui
