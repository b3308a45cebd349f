#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

namespace vesk::standin {

// One rule of a rule list: its kind ("domain" or "ip") and its text.
using RulesetRule = std::pair<std::string, std::string>;

// A rule-set file as the app's build makes its built-in set (generate_rulesets.py): "SRS", the
// format version, then a zlib stream (level 9) of the rule count (LEB128) and each rule as a kind
// byte (0 domain, 1 ip) with its length-prefixed text. The same rules give the same bytes.
// Throws std::invalid_argument for an unknown kind.
QByteArray rulesetFileBytes(const std::vector<RulesetRule>& rules, unsigned char formatVersion = 1);

// The SHA-256 of `bytes` in lower-case hexadecimal.
std::string sha256Hex(const QByteArray& bytes);

}  // namespace vesk::standin
