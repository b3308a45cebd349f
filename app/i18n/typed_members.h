#pragma once

#include <functional>
#include <string_view>

#include "i18n/text_table.h"

namespace vesk::i18n {

class AppTexts;

using TypedMemberVisitor = std::function<void(std::string_view key, const TextValue& value)>;

// Walks every typed member of `texts` with its dotted key: a getter gives its text, a builder a
// function that calls the typed builder with the named arguments it is given. Lets checks compare
// the typed tree with the flat lookup key by key.
void forEachTypedMember(const AppTexts& texts, const TypedMemberVisitor& visit);

}  // namespace vesk::i18n
