/*
 * Thin adapters that let QML call layout and text rules written as plain C++ functions and
 * constants. The object keeps no state of its own: a method hands its arguments to the rule and
 * turns the answer into something QML can hold. The width questions go through the same
 * breakpointForWidth call, so the name and the yes/no answers agree for a given width.
 */
#include "ui/components/ui_rules.h"

#include "layout/breakpoints.h"
#include "records/enum_names.h"
#include "ui/components/layout_rules.h"
#include "ui/components/suggestions.h"
#include "ui/components/text_direction.h"

namespace vesk::ui {

QString UiRules::breakpointName(double width) const {
  return QString::fromStdString(foundation::enumName(foundation::breakpointForWidth(width)));
}

// Not the opposite of isDesktop: for a tablet width both are false.
bool UiRules::isMobile(double width) const {
  return foundation::breakpointForWidth(width) == foundation::Breakpoints::mobile;
}

bool UiRules::isDesktop(double width) const {
  return foundation::breakpointForWidth(width) == foundation::Breakpoints::desktop;
}

int UiRules::textDirection(const QString& text) const {
  if (text.isEmpty()) return -1;
  const auto direction = estimateDirection(text);
  return direction == Qt::RightToLeft ? 1 : 0;
}

QStringList UiRules::suggestionsFor(const QString& typed, const QStringList& all) const {
  // The namespace is needed: the bare name would find this method first and recurse without end.
  return vesk::ui::suggestionsFor(typed, all);
}

double UiRules::authColumnTop(double availableHeight, double contentHeight) const {
  return vesk::ui::authColumnTop(availableHeight, contentHeight);
}

double UiRules::scaledWordmarkWidth(double screenWidth, double factor,
                                    double availableWidth) const {
  return vesk::ui::scaledWordmarkWidth(screenWidth, factor, availableWidth);
}

double UiRules::toastWidth(double windowWidth) const { return vesk::ui::toastWidth(windowWidth); }

double UiRules::toastBottomMargin(double windowWidth) const {
  return vesk::ui::toastBottomMargin(windowWidth);
}

double UiRules::dialogMaxWidth() const { return kDialogMaxWidth; }
double UiRules::authColumnMaxWidth() const { return kAuthColumnMaxWidth; }

}  // namespace vesk::ui
