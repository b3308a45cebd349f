#pragma once

#include <QImage>
#include <QPalette>

namespace vesk::plugins {
class Tray;
}

namespace vesk::tools {

// The palette a desktop in a dark or a light colour scheme gives the tray menu.
QPalette trayMenuPalette(bool dark);

// What the tray shows as the app has set it: the icon with its tooltip beside it, and the context
// menu below, in one picture. A null image when the tray holds no icon or no menu.
QImage trayPicture(plugins::Tray& tray, bool dark);

}  // namespace vesk::tools
