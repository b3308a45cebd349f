/*
 * Checks and stores the texts of one locale and fills their placeholders. The position of a key in
 * textKeyInfos() is the shared index: each table has one entry per key at that position, so an
 * index from textKeyIndex works on tables of any locale. make parses a text once into segments,
 * and fill later joins those segments with the values without parsing again. Tables are handed out
 * as shared pointers to const, and builders hold on to the table they came from.
 */
#include "i18n/text_table.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace vesk::i18n {
namespace {

// Names are limited to ASCII and start with a letter, so "{0}" is an error and not a placeholder.
bool isNameStart(QChar c) { return c.unicode() < 128 && c.isLetter(); }
bool isNamePart(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// Literals and names alternate, starting and ending with a literal that may be empty: "Hi {name}!"
// gives the literals "Hi " and "!", and "{a}{b}" gives three empty ones.
struct Parsed {
  std::vector<QString> literals;  // one more than names
  std::vector<QString> names;
};

// Splits a text into its literal pieces and the names of its placeholders ("{name}"). A brace
// that is not part of a placeholder is an error, so a typo cannot hide in a text.
std::expected<Parsed, std::string> parseText(const QString& text) {
  Parsed parsed;
  QString literal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A closing brace that belongs to a placeholder is skipped below, so one met here is a stray.
    // There is no escape for a literal brace.
    if (c == u'}') return std::unexpected("a brace that is not part of a placeholder");
    if (c != u'{') {
      literal += c;
      continue;
    }
    qsizetype end = i + 1;
    if (end >= text.size() || !isNameStart(text[end]))
      return std::unexpected("a brace that is not part of a placeholder");
    while (end < text.size() && isNamePart(text[end])) ++end;
    if (end >= text.size() || text[end] != u'}')
      return std::unexpected("a brace that is not part of a placeholder");
    parsed.literals.push_back(std::exchange(literal, QString()));
    parsed.names.push_back(text.mid(i + 1, end - i - 1));
    // Leaves i on the closing brace; the loop's increment then steps past it.
    i = end;
  }
  parsed.literals.push_back(literal);
  return parsed;
}

// Sorting and removing repeats makes two lists comparable as sets, so a translation may reorder or
// repeat placeholders: "{b} {a} {a}" gives "[a, b]". The vector is taken by value because make
// still needs its own list in text order.
std::string listOf(std::vector<std::string> names) {
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + "]";
}

}  // namespace

std::optional<std::size_t> textKeyIndex(std::string_view key) {
  // Built on the first call. The map's keys are views into textKeyInfos(), whose strings must
  // therefore last as long as the map.
  static const auto index = [] {
    std::unordered_map<std::string_view, std::size_t> made;
    const auto infos = textKeyInfos();
    for (std::size_t i = 0; i < infos.size(); ++i) made.emplace(infos[i].key, i);
    return made;
  }();
  const auto found = index.find(key);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

TextTable::TextTable(AppLocale locale) : locale_(locale), entries_(textKeyInfos().size()) {}

std::expected<std::shared_ptr<const TextTable>, TextTableError> TextTable::make(
    AppLocale locale, std::span<const RawText> texts) {
  // The constructor is private, which rules out make_shared. The first error returns and drops the
  // partly filled table.
  std::shared_ptr<TextTable> table(new TextTable(locale));
  const auto infos = textKeyInfos();
  const std::string where = "table [" + foundation::enumName(locale) + "]: ";
  for (const RawText& raw : texts) {
    const std::string key(raw.key);
    const auto index = textKeyIndex(raw.key);
    if (!index) return std::unexpected(TextTableError{where + "unknown key [" + key + "]"});
    Entry& entry = table->entries_[*index];
    if (entry.present)
      return std::unexpected(TextTableError{where + "key [" + key + "] appears twice"});
    entry.present = true;
    entry.text = QString::fromUtf16(raw.text.data(), static_cast<qsizetype>(raw.text.size()));
    auto parsed = parseText(entry.text);
    if (!parsed)
      return std::unexpected(TextTableError{where + "[" + key + "] has " + parsed.error()});

    const auto& expected = infos[*index].placeholders;
    std::vector<std::string> found;
    for (const QString& name : parsed->names) found.push_back(name.toStdString());
    std::vector<std::string> wanted(expected.begin(), expected.end());
    if (listOf(found) != listOf(wanted))
      return std::unexpected(TextTableError{where + "[" + key + "] has placeholders " +
                                            listOf(found) + ", English has " + listOf(wanted)});
    // A plain text is served whole by text(), so it gets no segments.
    if (expected.empty()) continue;
    for (std::size_t i = 0; i < parsed->names.size(); ++i) {
      if (!parsed->literals[i].isEmpty()) entry.segments.push_back({parsed->literals[i], -1});
      // The name is sure to be found, since the sets were just compared. With placeholders [n,
      // name], "Hi {name}, {n} left" becomes "Hi ", 1, ", ", 0, " left".
      const auto position = std::ranges::find(expected, found[i]) - expected.begin();
      entry.segments.push_back({QString(), static_cast<int>(position)});
    }
    if (!parsed->literals.back().isEmpty()) entry.segments.push_back({parsed->literals.back(), -1});
  }
  return table;
}

bool TextTable::contains(std::size_t index) const {
  return index < entries_.size() && entries_[index].present;
}

const QString& TextTable::text(std::size_t index) const { return entries_.at(index).text; }

QString TextTable::fill(std::size_t index, std::span<const QStringView> values) const {
  // at() throws for a bad index before the unchecked textKeyInfos()[index] below is reached.
  const Entry& entry = entries_.at(index);
  if (values.size() != textKeyInfos()[index].placeholders.size())
    throw std::invalid_argument("text [" + std::string(textKeyInfos()[index].key) +
                                "] filled with the wrong number of arguments");
  // The first pass adds up the lengths so that the second can append without growing the string.
  // Inserted values are not scanned for placeholders.
  qsizetype size = 0;
  for (const Segment& segment : entry.segments)
    size += segment.placeholder < 0 ? segment.literal.size() : values[segment.placeholder].size();
  QString out;
  out.reserve(size);
  for (const Segment& segment : entry.segments) {
    if (segment.placeholder < 0) {
      out += segment.literal;
    } else {
      out += values[segment.placeholder];
    }
  }
  return out;
}

std::optional<TextValue> TextTable::value(std::size_t index) const {
  if (!contains(index)) return std::nullopt;
  const TextKeyInfo& info = textKeyInfos()[index];
  if (info.placeholders.empty()) return TextValue(entries_[index].text);
  // Capturing shared_from_this() keeps the table alive as long as the builder, even after its tree
  // is gone.
  return TextValue(TextBuilder([table = shared_from_this(), index](const TextArguments& arguments)
                                   -> std::expected<QString, MissingTextArgument> {
    const TextKeyInfo& info = textKeyInfos()[index];
    std::vector<QStringView> values;
    values.reserve(info.placeholders.size());
    // Values are collected in the order fill expects. The first missing name is reported; surplus
    // arguments are ignored.
    for (std::string_view name : info.placeholders) {
      const auto found = arguments.find(name);
      if (found == arguments.end())
        return std::unexpected(MissingTextArgument{std::string(info.key), std::string(name)});
      // A view into the caller's argument, which outlives the fill call below.
      values.push_back(found->second.text());
    }
    return table->fill(index, values);
  }));
}

std::vector<std::string_view> TextTable::missingKeys() const {
  std::vector<std::string_view> missing;
  const auto infos = textKeyInfos();
  for (std::size_t i = 0; i < infos.size(); ++i)
    if (!entries_[i].present) missing.push_back(infos[i].key);
  return missing;
}

namespace tables {

std::shared_ptr<const TextTable> requireTable(AppLocale locale, std::span<const RawText> texts) {
  auto table = TextTable::make(locale, texts);
  if (!table) throw std::logic_error(table.error().message);
  return *table;
}

}  // namespace tables

std::shared_ptr<const TextTable> englishTable() {
  // If the initializer throws, the static stays unset and the next call tries again.
  static const std::shared_ptr<const TextTable> table = [] {
    for (const auto& builtIn : tables::builtInTables())
      if (builtIn.locale == AppLocale::en) return builtIn.make();
    throw std::logic_error("the English text table is not compiled in");
  }();
  return table;
}

}  // namespace vesk::i18n
