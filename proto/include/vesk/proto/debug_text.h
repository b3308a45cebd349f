#pragma once

#include <string>

namespace google::protobuf {
class Message;
}

namespace vesk::proto {

// The debug text form of a core API message: each set field on its own line as "name: value",
// in field-number order; a nested message as "name: {", its fields indented by two more spaces
// and a closing "}" line; one entry per element of a repeated field. Texts are written as they
// are (no quotes), enumeration values by member name (the number when it has no member).
std::string debugText(const google::protobuf::Message& message);

}  // namespace vesk::proto
