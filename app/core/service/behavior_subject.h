/*
 * Hands values to listeners and replays the latest one to newcomers. Subject, streams and
 * subscriptions meet in one State block, which the subject owns and the others hold weakly. add()
 * delivers directly while the replay is queued, and two flags on each entry keep these apart: one
 * marks a first delivery, the other a cancelled listener. Nothing is locked, so calls belong on
 * the application object's thread, where the replay runs.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include "async/stream.h"

namespace vesk::core {

// A broadcast source that remembers its latest value: a new listener gets that value first (on
// the next turn of the event loop, unless a newer one reached it before), then every later one.
template <class T>
class BehaviorSubject {
 public:
  BehaviorSubject() : state_(std::make_shared<State>()) {}
  BehaviorSubject(const BehaviorSubject&) = delete;
  BehaviorSubject& operator=(const BehaviorSubject&) = delete;

  void add(const T& value) {
    state_->latest = value;
    // Walks a copy, since a handler may add or cancel listeners. One added meanwhile is not in the
    // copy but gets the stored value by replay.
    for (auto& entry : std::vector(state_->entries)) {
      if (!entry->active) continue;
      entry->seen = true;
      if (entry->handlers.onData) entry->handlers.onData(value);
    }
  }
  const std::optional<T>& value() const { return state_->latest; }

  foundation::Stream<T> stream() const {
    std::weak_ptr<State> weak = state_;
    return foundation::Stream<T>([weak](foundation::StreamHandlers<T> handlers) {
      auto state = weak.lock();
      // A stream that outlives its subject completes at once.
      if (!state) {
        if (handlers.onDone) handlers.onDone();
        return foundation::Subscription();
      }
      auto entry = std::make_shared<Entry>(Entry{std::move(handlers)});
      state->entries.push_back(entry);
      if (state->latest) {
        std::weak_ptr<Entry> weakEntry = entry;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, weakEntry] {
              auto state = weak.lock();
              auto entry = weakEntry.lock();
              // With 1 stored, a listener that joins just before add(2) gets 2 directly, and this
              // replay then does nothing, so 2 does not arrive twice.
              if (!state || !entry || !entry->active || entry->seen || !state->latest) return;
              entry->seen = true;
              if (entry->handlers.onData) entry->handlers.onData(*state->latest);
            },
            Qt::QueuedConnection);
      }
      return foundation::Subscription([weak, entry] {
        // Needed besides the removal, because an add() in progress may still hold this entry in
        // its copy.
        entry->active = false;
        if (auto state = weak.lock()) std::erase(state->entries, entry);
      });
    });
  }

 private:
  struct Entry {
    foundation::StreamHandlers<T> handlers;
    bool active = true;
    bool seen = false;
  };
  struct State {
    std::optional<T> latest;
    std::vector<std::shared_ptr<Entry>> entries;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vesk::core
