/*
 * Sends pointer motion and button events over its own X connection, which must be open, and
 * flushes after each so that none waits in Xlib's buffer.
 */
#include "xtest_mouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vesk::testing {

XTestMouse::XTestMouse() : display_(XOpenDisplay(nullptr)) {}

XTestMouse::~XTestMouse() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XTestMouse::moveTo(int x, int y) {
  auto* display = static_cast<Display*>(display_);
  // -1 means the pointer's current screen.
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XFlush(display);
}

void XTestMouse::button(unsigned button, bool down) {
  auto* display = static_cast<Display*>(display_);
  XTestFakeButtonEvent(display, button, down ? True : False, 0);
  XFlush(display);
}

}  // namespace vesk::testing
