#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "vesk_app_links_win32.h"

namespace vesk::plugins::app_links {

// Takes the links that later starts forward to the host window and keeps them until someone
// listens.
class AppLinkReceiver final : public AppLinksWin32 {
 public:
  explicit AppLinkReceiver(std::string initialLink);

  const char* initialLink() const override { return initialLink_.c_str(); }
  void listen(LinkHandler handler, void* context) override;
  void listenForDrops(DropHandler handler, void* context) override;

  // Takes a WM_COPYDATA that carries a link (TRUE as the result) or tells of one dropped over
  // the limit (FALSE as the result, unless it was a later start's notice); true when it did.
  bool handleWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  void deliver(std::string link);
  void dropped(size_t bytes);

  std::string initialLink_;
  std::deque<std::string> pending_;
  LinkHandler handler_ = nullptr;
  void* context_ = nullptr;
  std::deque<size_t> pendingDrops_;
  DropHandler dropHandler_ = nullptr;
  void* dropContext_ = nullptr;
};

}  // namespace vesk::plugins::app_links
