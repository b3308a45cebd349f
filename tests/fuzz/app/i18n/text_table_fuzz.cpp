// A text table as a translator's file gives it: lines of "<key>=<text>" in UTF-8. A table is
// made only when every line holds a known key once with exactly English's placeholders; each of
// its texts then fills with any values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "i18n/text_table.h"

using namespace vesk::i18n;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys;
  std::vector<std::u16string> texts;
  std::size_t at = 0;
  while (at < input.size()) {
    auto end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const auto line = input.substr(at, end - at);
    at = end + 1;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    keys.emplace_back(line.substr(0, equals));
    const auto text = line.substr(equals + 1);
    texts.push_back(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String());
  }
  std::vector<RawText> raw;
  raw.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) raw.push_back(RawText{keys[i], texts[i]});

  const auto table = TextTable::make(AppLocale::fa, raw);
  if (!table) return 0;
  const auto infos = textKeyInfos();
  const std::vector<QString> values{"a", "{b}", "", "ج"};
  for (std::size_t index = 0; index < infos.size(); ++index) {
    if (!(*table)->contains(index)) continue;
    std::vector<QStringView> filled;
    filled.reserve(infos[index].placeholders.size());
    for (std::size_t p = 0; p < infos[index].placeholders.size(); ++p)
      filled.emplace_back(values[p % values.size()]);
    static_cast<void>((*table)->fill(index, filled));
  }
  static_cast<void>((*table)->missingKeys());
  return 0;
}
