#pragma once

#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include <QLocale>
#include <QString>

namespace vesk::i18n {

template <class N>
concept WholeNumberType =
    std::integral<N> && !std::same_as<std::remove_cv_t<N>, bool> &&
    !std::same_as<std::remove_cv_t<N>, char> && !std::same_as<std::remove_cv_t<N>, char16_t> &&
    !std::same_as<std::remove_cv_t<N>, char32_t> && !std::same_as<std::remove_cv_t<N>, wchar_t>;

// One named argument of a text builder, shown by its text form and inserted unchanged. It has no
// empty state: a builder call that leaves one of its arguments out does not compile.
class TextArg {
 public:
  TextArg(QString text) : text_(std::move(text)) {}
  TextArg(const char* text) : text_(QString::fromUtf8(text)) {}
  TextArg(const std::string& text) : text_(QString::fromStdString(text)) {}
  TextArg(std::string_view text)
      : text_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {}
  template <WholeNumberType N>
  TextArg(N number) : text_(QString::number(number)) {}
  // The shortest decimal that reads back as the same number.
  TextArg(double number) : text_(QString::number(number, 'g', QLocale::FloatingPointShortest)) {}

  const QString& text() const { return text_; }

 private:
  QString text_;
};

// A whole-number argument ({days}, {delay}), shown in plain decimal.
class WholeNumber {
 public:
  template <WholeNumberType N>
  WholeNumber(N number) : text_(QString::number(number)) {}

  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The named arguments of a builder reached through the flat lookup.
using TextArguments = std::map<std::string, TextArg, std::less<>>;

}  // namespace vesk::i18n
