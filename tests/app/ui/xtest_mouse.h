#pragma once

// Mouse input through XTest, as a person's clicks reach the X server. The X headers stay in the
// source: their macros clash with Qt's names.
namespace vesk::testing {

class XTestMouse {
 public:
  XTestMouse();
  ~XTestMouse();
  XTestMouse(const XTestMouse&) = delete;
  XTestMouse& operator=(const XTestMouse&) = delete;

  bool connected() const { return display_ != nullptr; }
  void moveTo(int x, int y);
  void button(unsigned button, bool down);

 private:
  void* display_;
};

}  // namespace vesk::testing
