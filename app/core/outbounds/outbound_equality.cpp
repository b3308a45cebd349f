/*
 * Compares messages by content; the operators share the messages' namespace so that
 * argument-dependent lookup finds them from inside containers.
 */
#include "core/outbounds/outbound_equality.h"

#include <google/protobuf/util/message_differencer.h>

namespace ncore {

bool operator==(const OutboundInfo& a, const OutboundInfo& b) {
  return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

bool operator==(const OutboundGroup& a, const OutboundGroup& b) {
  return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

}  // namespace ncore
