/*
 * Sorts incoming window messages into links and drop notices and passes each to its handler. While
 * a kind has no handler, its items wait in a queue of their own, which setting the handler empties
 * in arrival order. The link from the process's own start stays apart and goes through neither
 * queue.
 */
#include "app_link_receiver.h"

#include "app_link_message.h"

namespace vesk::plugins::app_links {

AppLinkReceiver::AppLinkReceiver(std::string initialLink) : initialLink_(std::move(initialLink)) {}

void AppLinkReceiver::listen(LinkHandler handler, void* context) {
  handler_ = handler;
  context_ = context;
  while (handler_ && !pending_.empty()) {
    std::string link = std::move(pending_.front());
    // Removed before the handler runs, so a handler that calls listen again does not get the same
    // link twice.
    pending_.pop_front();
    handler_(link.c_str(), context_);
  }
}

void AppLinkReceiver::listenForDrops(DropHandler handler, void* context) {
  dropHandler_ = handler;
  dropContext_ = context;
  while (dropHandler_ && !pendingDrops_.empty()) {
    const size_t bytes = pendingDrops_.front();
    pendingDrops_.pop_front();
    dropHandler_(bytes, dropContext_);
  }
}

bool AppLinkReceiver::handleWindowMessage(UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
  if (message != WM_COPYDATA) return false;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  // Asked first: readAppLink refuses an oversized link, which would then pass as a message that is
  // not ours.
  if (std::optional<size_t> size = readDroppedLinkSize(data)) {
    dropped(*size);
    *result = data->dwData == kAppLinkDroppedTag ? TRUE : FALSE;
    return true;
  }
  std::optional<std::string> link = readAppLink(data);
  if (!link) return false;
  deliver(std::move(*link));
  *result = TRUE;
  return true;
}

void AppLinkReceiver::dropped(size_t bytes) {
  if (dropHandler_) {
    dropHandler_(bytes, dropContext_);
  } else {
    pendingDrops_.push_back(bytes);
  }
}

void AppLinkReceiver::deliver(std::string link) {
  if (handler_) {
    handler_(link.c_str(), context_);
  } else {
    pending_.push_back(std::move(link));
  }
}

}  // namespace vesk::plugins::app_links
