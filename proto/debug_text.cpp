/*
 * Turns a protobuf message into indented text through reflection, so no code is tied to a
 * particular message type. debugText starts with an empty string, and appendMessage walks the set
 * fields, adding to that string and calling itself for nested messages. Leaf values go through
 * scalarText, which picks the getter by the field's C++ type and leaves floating values and
 * enumerations to their own helpers.
 */
#include "vesk/proto/debug_text.h"

#include <charconv>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace vesk::proto {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Shortest text that reads back as the same double, always with a fraction or an exponent so a
// whole number still reads as a floating value ("1.0", "52.52", "1e+21").
std::string doubleText(double value) {
  // The shortest form of a double needs at most 24 characters, so the conversion has room to
  // spare.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // A dot, an exponent or the n of "inf" and "nan" means nothing has to be added: 3 gives "3" and
  // becomes "3.0", while "1e+21" stays as it is.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

std::string enumText(const FieldDescriptor& field, int number) {
  // Null for a number without a member, which an open enumeration can carry when the sender knows
  // newer values.
  const auto* value = field.enum_type()->FindValueByNumber(number);
  return value != nullptr ? value->name() : std::to_string(number);
}

// The index counts for repeated fields alone. The getter must match both the field's C++ type and
// whether it is repeated, because protobuf ends the program on a mismatch.
std::string scalarText(const Message& message, const FieldDescriptor& field, int index) {
  const Reflection& r = *message.GetReflection();
  const bool repeated = field.is_repeated();
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(repeated ? r.GetRepeatedInt32(message, &field, index)
                                     : r.GetInt32(message, &field));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(repeated ? r.GetRepeatedInt64(message, &field, index)
                                     : r.GetInt64(message, &field));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(repeated ? r.GetRepeatedUInt32(message, &field, index)
                                     : r.GetUInt32(message, &field));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(repeated ? r.GetRepeatedUInt64(message, &field, index)
                                     : r.GetUInt64(message, &field));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return doubleText(repeated ? r.GetRepeatedDouble(message, &field, index)
                                 : r.GetDouble(message, &field));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return doubleText(repeated ? r.GetRepeatedFloat(message, &field, index)
                                 : r.GetFloat(message, &field));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (repeated ? r.GetRepeatedBool(message, &field, index) : r.GetBool(message, &field))
                 ? "true"
                 : "false";
    case FieldDescriptor::CPPTYPE_ENUM:
      // Reads the plain number rather than a value descriptor, so that enumText can tell when it
      // has no member.
      return enumText(field, repeated ? r.GetRepeatedEnumValue(message, &field, index)
                                      : r.GetEnumValue(message, &field));
    case FieldDescriptor::CPPTYPE_STRING:
      return repeated ? r.GetRepeatedString(message, &field, index) : r.GetString(message, &field);
    // appendMessage handles nested messages itself and does not call this function for them.
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
  return {};
}

void appendMessage(std::string& out, const Message& message, const std::string& indent) {
  std::vector<const FieldDescriptor*> fields;
  const Reflection& r = *message.GetReflection();
  r.ListFields(message, &fields);  // set fields only, by field number
  for (const FieldDescriptor* field : fields) {
    // A singular field counts as one element, so the same loop serves both kinds.
    const int count = field->is_repeated() ? r.FieldSize(message, field) : 1;
    for (int i = 0; i < count; ++i) {
      out += indent;
      out += field->name();
      // Reflection shows a map field as repeated key and value messages, so its entries take this
      // branch too.
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        const Message& nested = field->is_repeated() ? r.GetRepeatedMessage(message, field, i)
                                                     : r.GetMessage(message, field);
        out += ": {\n";
        // The deeper indent is a new string; the caller's own is still needed for the closing
        // brace.
        appendMessage(out, nested, indent + "  ");
        out += indent;
        out += "}\n";
      } else {
        out += ": ";
        out += scalarText(message, *field, i);
        out += '\n';
      }
    }
  }
}

}  // namespace

std::string debugText(const Message& message) {
  std::string out;
  appendMessage(out, message, "");
  return out;
}

}  // namespace vesk::proto
