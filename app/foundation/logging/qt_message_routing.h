#pragma once

namespace vesk::foundation {

// Sends Qt's own messages (warnings of QML, network, platform plug-ins) through the logger "qt".
void routeQtMessagesToLogger();

}  // namespace vesk::foundation
