#pragma once

namespace vesk::ui {

// Makes the app's QML modules known to QML (they are linked in statically) and selects the
// app's own controls style. Call before the first QML that imports QtQuick.Controls loads.
void registerQmlModules();

}  // namespace vesk::ui
