#pragma once

class QQmlEngine;

namespace vesk::app {

// Hands the QML engine's errors (of loading, bindings and scripts) to the toolkit's error hook
// instead of Qt's warning output. Installing it again on the same engine changes nothing.
void installToolkitErrorHook(QQmlEngine& engine);

}  // namespace vesk::app
