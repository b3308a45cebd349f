/*
 * Queues the resumption of waiting coroutines on the application object's event loop, in the order
 * they began to wait.
 */
#include "async/wait_list.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vesk::foundation {

void resumeLater(std::coroutine_handle<> handle) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void WaitList::wakeAll() {
  auto handles = std::move(handles_);
  // A moved-from vector has no promised content; clearing it ensures that no handle is resumed
  // twice.
  handles_.clear();
  for (auto handle : handles) resumeLater(handle);
}

}  // namespace vesk::foundation
