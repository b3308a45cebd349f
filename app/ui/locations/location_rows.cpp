/*
 * Turns an outbound group from the core into the rows that the locations list draws. Each outbound
 * is first titled as a group or as a single location, then given its latency class, from which the
 * two latency texts follow. It makes exactly one row per outbound, in the group's order;
 * LocationsModel::choose() relies on this when it uses a row number to find the outbound.
 */
#include "ui/locations/location_rows.h"

#include "core/outbounds/outbound_country.h"
#include "profiles/locations/exit_location.h"

namespace vesk::ui {

std::vector<LocationRowData> locationRowsOf(const ncore::OutboundGroup& group,
                                            const i18n::AppTexts& texts) {
  const auto& proxies = texts.pages().proxies();
  std::vector<LocationRowData> rows;
  rows.reserve(static_cast<std::size_t>(group.items_size()));
  for (const auto& outbound : group.items()) {
    LocationRowData row;
    row.tag = outbound.tag();
    row.isGroup = outbound.isgroup();
    row.selected = outbound.tag() == group.selected();
    if (row.isGroup) {
      // For a group the display tag is read as the name of a strategy. A mode other than rotate or
      // fastest keeps the speed icon and shows the display tag unchanged.
      const auto mode = profiles::exitModeFromStrategyName(outbound.tagdisplay());
      row.modeIcon = mode == profiles::ExitMode::rotate ? "rotate" : "speed";
      row.title = mode == profiles::ExitMode::fastest ? proxies.fastestServer()
                  : mode == profiles::ExitMode::rotate
                      ? proxies.autoRotate()
                      : QString::fromStdString(outbound.tagdisplay());
    } else {
      row.title = QString::fromStdString(profiles::cleanLocationName(outbound.tagdisplay()));
      row.countryCode = QString::fromStdString(core::outboundCountryCode(outbound));
    }
    // A group's own latency is that of its pick: the row shows none.
    const auto delayClass = row.isGroup ? profiles::DelayClass::untested
                                        : profiles::delayClassOf(outbound.urltestdelay());
    row.delayClass = QString::fromStdString(foundation::enumName(delayClass));
    // A measured delay of 45 gives "45 ms" to draw and a worded label beside it. An untested row
    // enters neither branch, so both texts stay empty.
    if (delayClass == profiles::DelayClass::measured) {
      row.delayText = QString::number(outbound.urltestdelay()) + QStringLiteral(" ms");
      row.delayLabel = proxies.delay().result({.delay = outbound.urltestdelay()});
    } else if (delayClass == profiles::DelayClass::failed) {
      row.delayText = proxies.delay().noResponse();
      row.delayLabel = proxies.delay().timeout();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vesk::ui
