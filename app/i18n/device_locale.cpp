/*
 * Turns the platform's language setting into one of the app's own locales. A tag is cut into
 * language, script and country; the codes are then brought to one letter case, replaced by their
 * current forms and compared with the app's locales in declaration order. Parsing does not renew
 * old codes, so a parsed locale may still hold "iw" until resolveDeviceLocale handles it. Apart
 * from constant tables, nothing is kept between calls.
 */
#include "i18n/device_locale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <utility>
#include <vector>

#include <QLocale>
#include <QStringList>

namespace vesk::i18n {
namespace {

using CodePair = std::pair<std::string_view, std::string_view>;

// Deprecated language codes of the IANA language subtag registry and their preferred values,
// sorted by the old code.
constexpr CodePair kRenewedLanguages[] = {
    {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"},
    {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"},
    {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"},
    {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"in", "id"},   {"iw", "he"},
    {"jeg", "oyb"}, {"ji", "yi"},   {"jw", "jv"},   {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"},
    {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"}, {"kzj", "dtp"},
    {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mo", "ro"},   {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
    {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
    {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
    {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
    {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
    {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
};

// Must stay sorted by the old code, as the language table is, because both go through the same
// binary search.
constexpr CodePair kRenewedCountries[] = {
    {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
};

// The binary search can miss an entry that is out of order. Comparison is case-sensitive and the
// replacement is not looked up again: "iw" gives "he" in one step, while "IW" comes back
// unchanged.
std::string renewed(std::span<const CodePair> table, std::string_view code) {
  const auto found = std::ranges::lower_bound(table, code, {}, &CodePair::first);
  if (found != table.end() && found->first == code) return std::string(found->second);
  return std::string(code);
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// An empty text fails, although all_of alone would accept it.
bool allOf(std::string_view text, int (*test)(int)) {
  return !text.empty() &&
         std::ranges::all_of(text, [test](unsigned char c) { return test(c) != 0; });
}

// Two absent countries count as equal; an absent one never equals a present one.
bool sameCountry(const std::optional<std::string_view>& member,
                 const std::optional<std::string>& device) {
  if (!member || !device) return !member && !device;
  return *member == *device;
}

}  // namespace

std::string renewedLanguageCode(std::string_view language) {
  return renewed(kRenewedLanguages, language);
}

std::string renewedCountryCode(std::string_view country) {
  return renewed(kRenewedCountries, country);
}

DeviceLocale parseLocaleTag(std::string_view tag) {
  // POSIX names carry an encoding and a modifier ("de_DE.UTF-8@euro") that say nothing here.
  tag = tag.substr(0, std::min(tag.find('.'), tag.find('@')));
  // These are views into `tag`. The codes stored below are copies, so the result can outlive the
  // parsed text.
  std::vector<std::string_view> parts;
  // A trailing separator adds no piece; a doubled one adds an empty piece, which ends the reading
  // of codes below.
  while (!tag.empty()) {
    const auto end = tag.find_first_of("-_");
    parts.push_back(tag.substr(0, end));
    tag = end == std::string_view::npos ? std::string_view() : tag.substr(end + 1);
  }
  DeviceLocale locale;
  if (parts.empty() || !allOf(parts[0], std::isalpha) || parts[0].size() < 2 || parts[0].size() > 8)
    return locale;
  locale.language = lower(parts[0]);
  // "POSIX" has five letters and so passes the length test that already turned "C" away.
  if (locale.language == "posix") return DeviceLocale{};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // A script counts only before the country. "zh_hans_cn" gives zh, Hans and CN, and "es-419"
    // gives the country 419.
    if (!locale.script && !locale.country && part.size() == 4 && allOf(part, std::isalpha)) {
      std::string script = lower(part);
      script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script[0])));
      locale.script = std::move(script);
    } else if (!locale.country && ((part.size() == 2 && allOf(part, std::isalpha)) ||
                                   (part.size() == 3 && allOf(part, std::isdigit)))) {
      locale.country = upper(part);
    } else {
      break;  // variants and extensions follow; they do not take part in the matching
    }
  }
  return locale;
}

DeviceLocale systemDeviceLocale() {
  const QStringList languages = QLocale::system().uiLanguages();
  if (languages.isEmpty()) return DeviceLocale{};
  return parseLocaleTag(languages.first().toStdString());
}

AppLocale resolveDeviceLocale(const DeviceLocale& device) {
  // Lower case comes first because the table's codes are lower case: "IN" becomes "in", then "id".
  const std::string language = renewedLanguageCode(lower(device.language));
  std::optional<std::string> country;
  if (device.country) country = renewedCountryCode(upper(*device.country));
  const std::vector<AppLocale> members = appLocales();

  // A device locale that names a script skips this exact pass and is matched by language first,
  // then country.
  if (!device.script) {
    for (AppLocale member : members) {
      const LocaleCodes codes = localeCodes(member);
      if (codes.language == language && sameCountry(codes.country, country)) return member;
    }
  }
  std::vector<AppLocale> candidates;
  for (AppLocale member : members)
    if (localeCodes(member).language == language) candidates.push_back(member);
  // A sole member with the language wins whatever its country: "pt_PT" gives ptBr.
  if (candidates.size() == 1) return candidates.front();
  // With no language in common, the country decides, so "gn_BR" gives ptBr. A device without a
  // country matches the first member that has none.
  if (candidates.empty()) {
    for (AppLocale member : members)
      if (sameCountry(localeCodes(member).country, country)) return member;
    return kBaseLocale;
  }
  if (country) {
    for (AppLocale candidate : candidates)
      if (sameCountry(localeCodes(candidate).country, country)) return candidate;
  }
  // Several members share the language and the country settled nothing, so declaration order
  // decides.
  return candidates.front();
}

AppLocale resolveDeviceLocale() { return resolveDeviceLocale(systemDeviceLocale()); }

}  // namespace vesk::i18n
