#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

namespace vesk::profiles {

enum class Base64Alphabet { standard, urlSafe };

// RFC 4648 with its padding required: whole 4-character groups, "=" only at the end and at most
// two of them, no blanks or line breaks anywhere. None for anything else.
std::optional<QByteArray> decodeBase64Strict(std::string_view text, Base64Alphabet alphabet);

// The standard base64 of `text`, then strict UTF-8; none when either step fails.
std::optional<std::string> decodeBase64Utf8(std::string_view text);

}  // namespace vesk::profiles
