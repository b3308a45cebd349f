#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include <QString>

#include "i18n/app_locale.h"
#include "i18n/text_table.h"

namespace vesk::i18n {

// The flat lookup of one language's own table, without the English fallback.
struct TranslationMetadata {
  AppLocale locale;
  std::function<std::optional<TextValue>(std::string_view key)> flatMap;
};

// The English table's flat lookup.
std::optional<TextValue> englishFlatMap(std::string_view key);

// What every text tree shares: its locale's table with the English table behind it, and the flat
// lookup by dotted key. Typed sections read their texts through textAt and fillAt.
class TextTree {
 public:
  explicit TextTree(std::shared_ptr<const TextTable> table);
  TextTree(const TextTree&) = delete;
  TextTree& operator=(const TextTree&) = delete;
  virtual ~TextTree() = default;

  AppLocale locale() const { return table_->locale(); }
  const TranslationMetadata& metadata() const { return metadata_; }

  // The text or builder of a whole key: this locale's table first, then English. Section paths,
  // unknown keys and near misses give none.
  std::optional<TextValue> operator[](std::string_view key) const;

  const QString& textAt(std::size_t index) const;
  QString fillAt(std::size_t index, std::initializer_list<QStringView> values) const;

 private:
  const TextTable& tableFor(std::size_t index) const;

  std::shared_ptr<const TextTable> table_;
  std::shared_ptr<const TextTable> english_;
  TranslationMetadata metadata_;
};

}  // namespace vesk::i18n
