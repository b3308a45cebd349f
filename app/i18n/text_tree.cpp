/*
 * Looks texts up in one locale's table and falls back to English key by key. Typed access goes by
 * index through tableFor, flat access by dotted key through operator[], while the metadata lookup
 * stays within the locale's own table.
 */
#include "i18n/text_tree.h"

#include <stdexcept>

namespace vesk::i18n {

std::optional<TextValue> englishFlatMap(std::string_view key) {
  const auto index = textKeyIndex(key);
  if (!index) return std::nullopt;
  return englishTable()->value(*index);
}

TextTree::TextTree(std::shared_ptr<const TextTable> table)
    : table_(std::move(table)), english_(englishTable()) {
  if (!table_) throw std::invalid_argument("a text tree needs a table");
  // A weak pointer, so a copy of the metadata does not keep the table alive; once the table is
  // gone, its lookups find nothing.
  std::weak_ptr<const TextTable> own = table_;
  metadata_ = TranslationMetadata{table_->locale(),
                                  [own](std::string_view key) -> std::optional<TextValue> {
                                    const auto table = own.lock();
                                    const auto index = textKeyIndex(key);
                                    if (!table || !index) return std::nullopt;
                                    return table->value(*index);
                                  }};
}

std::optional<TextValue> TextTree::operator[](std::string_view key) const {
  const auto index = textKeyIndex(key);
  if (!index) return std::nullopt;
  if (auto own = table_->value(*index)) return own;
  return english_->value(*index);
}

const TextTable& TextTree::tableFor(std::size_t index) const {
  return table_->contains(index) ? *table_ : *english_;
}

const QString& TextTree::textAt(std::size_t index) const { return tableFor(index).text(index); }

// Values follow English's placeholder order, which both tables use, so the caller need not know
// which one answers.
QString TextTree::fillAt(std::size_t index, std::initializer_list<QStringView> values) const {
  return tableFor(index).fill(index, std::span<const QStringView>(values.begin(), values.size()));
}

}  // namespace vesk::i18n
