#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>

#include "i18n/app_locale.h"
#include "i18n/text_arguments.h"

namespace vesk::i18n {

// One key of the text tree, as English defines it: its dotted path and the placeholders of its
// builder in the order English states them (none for a plain text).
struct TextKeyInfo {
  std::string_view key;
  std::span<const std::string_view> placeholders;
};

// Every key, in the order of the English table.
std::span<const TextKeyInfo> textKeyInfos();
// The position of `key` among textKeyInfos(); none for anything that is not a whole key.
std::optional<std::size_t> textKeyIndex(std::string_view key);

// A builder called without one of its named arguments.
struct MissingTextArgument {
  std::string key;
  std::string argument;
  std::string message() const { return "text [" + key + "] needs the argument [" + argument + "]"; }
  bool operator==(const MissingTextArgument&) const = default;
};

// A text with placeholders, reached through the flat lookup.
using TextBuilder =
    std::function<std::expected<QString, MissingTextArgument>(const TextArguments& arguments)>;
// What the flat lookup finds for a key: a plain text or a builder.
using TextValue = std::variant<QString, TextBuilder>;

// One line of a table as it is compiled in: a dotted key and its text in UTF-16.
struct RawText {
  std::string_view key;
  std::u16string_view text;
};

// Why a table cannot be made.
struct TextTableError {
  std::string message;
};

// The texts of one locale, by key position. A table may lack keys (the tree then answers them
// in English); the tables compiled into the app hold every key.
class TextTable : public std::enable_shared_from_this<TextTable> {
 public:
  // Checks every line: a known key, once, with exactly the placeholders English gives it.
  static std::expected<std::shared_ptr<const TextTable>, TextTableError> make(
      AppLocale locale, std::span<const RawText> texts);

  AppLocale locale() const { return locale_; }
  bool contains(std::size_t index) const;
  // The text at `index`; the table must contain it.
  const QString& text(std::size_t index) const;
  // The text at `index` with `values` (in the key's placeholder order) put in its placeholders.
  QString fill(std::size_t index, std::span<const QStringView> values) const;
  // The text or a new builder function for `index`; none when the table lacks it.
  std::optional<TextValue> value(std::size_t index) const;
  // Keys of the English table that this table lacks, in English order.
  std::vector<std::string_view> missingKeys() const;

 private:
  struct Segment {
    QString literal;
    int placeholder = -1;  // position in the key's placeholders, or -1 for a literal
  };
  struct Entry {
    bool present = false;
    QString text;
    std::vector<Segment> segments;
  };

  explicit TextTable(AppLocale locale);

  AppLocale locale_;
  std::vector<Entry> entries_;
};

namespace tables {

// A table compiled into the app; `make` builds it when its locale is chosen.
struct BuiltInTable {
  AppLocale locale;
  std::shared_ptr<const TextTable> (*make)();
};

std::span<const BuiltInTable> builtInTables();

// For compiled-in tables, checked already when they were generated.
std::shared_ptr<const TextTable> requireTable(AppLocale locale, std::span<const RawText> texts);

}  // namespace tables

// The English table: built once and kept for the whole run.
std::shared_ptr<const TextTable> englishTable();

}  // namespace vesk::i18n
