#include "records/masking.h"

#include <QString>
#include <QUrl>

namespace vesk::foundation {

std::string maskedAddress(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) return "***";
  return (parsed.scheme() + "://" + parsed.host()).toStdString();
}

std::string maskedText(std::string_view text, TextMask mask) {
  switch (mask) {
    case TextMask::none:
      return std::string(text);
    case TextMask::secret:
      return "***";
    case TextMask::address:
      return maskedAddress(text);
  }
  // Reached only by a value outside the enumeration, which hides the text instead of printing it.
  return "***";
}

}  // namespace vesk::foundation
