/*
 * Guards access to the two client slots: reading an empty one throws CoreClientNotInitialized, and
 * setting a client fills both.
 */
#include "core/grpc/core_client_holder.h"

namespace vesk::core {

std::shared_ptr<CoreClient> CoreClientHolder::foreground() const {
  if (!foreground_) throw CoreClientNotInitialized("the foreground core client is not initialised");
  return foreground_;
}

std::shared_ptr<CoreClient> CoreClientHolder::background() const {
  if (!background_) throw CoreClientNotInitialized("the background core client is not initialised");
  return background_;
}

// A null client would empty both slots and make the getters throw again.
void CoreClientHolder::setClient(std::shared_ptr<CoreClient> client) {
  // Copied before the move below; the other way round this slot would end up null.
  foreground_ = client;
  background_ = std::move(client);
}

}  // namespace vesk::core
