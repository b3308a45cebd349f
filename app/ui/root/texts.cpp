/*
 * Serves UI texts to QML through one process-wide object holding the current lookup table. New
 * texts arrive as a new table, and the change signal makes bindings fetch it and look up their
 * keys again. Until then the table has no texts and answers from the English map.
 */
#include "ui/root/texts.h"

#include <map>

#include <QQmlEngine>

#include "i18n/text_tree.h"

namespace vesk::ui {

TextLookup::TextLookup(std::shared_ptr<const i18n::AppTexts> texts, QObject* parent)
    : QObject(parent), texts_(std::move(texts)) {}

QString TextLookup::text(const QString& key) const {
  const auto utf8 = key.toStdString();
  std::optional<i18n::TextValue> value = texts_ ? (*texts_)[utf8] : i18n::englishFlatMap(utf8);
  // An entry may hold something other than a plain string; it then falls through to the key, like
  // a missing one.
  if (value)
    if (const auto* plain = std::get_if<QString>(&*value)) return *plain;
  return key;
}

QString TextLookup::toolkit(const QString& which) const {
  using i18n::AppLocale;
  struct Pair {
    const char16_t* back;
    const char16_t* close;
  };
  static const std::map<AppLocale, Pair> kTexts{
      {AppLocale::en, {u"Back", u"Close"}},      {AppLocale::ar, {u"رجوع", u"إغلاق"}},
      {AppLocale::es, {u"Atrás", u"Cerrar"}},    {AppLocale::fa, {u"برگشت", u"بستن"}},
      {AppLocale::fr, {u"Retour", u"Fermer"}},   {AppLocale::id, {u"Kembali", u"Tutup"}},
      {AppLocale::ptBr, {u"Voltar", u"Fechar"}}, {AppLocale::ru, {u"Назад", u"Закрыть"}},
      {AppLocale::tr, {u"Geri", u"Kapat"}},      {AppLocale::zhCn, {u"返回", u"关闭"}},
      {AppLocale::zhTw, {u"返回", u"關閉"}},
  };
  const auto found = kTexts.find(texts_ ? texts_->locale() : AppLocale::en);
  // A locale without an entry uses the English pair, and a name other than "back" gets the close
  // text.
  const auto& pair = found != kTexts.end() ? found->second : kTexts.at(AppLocale::en);
  return QString::fromUtf16(which == QStringLiteral("back") ? pair.back : pair.close);
}

Texts& Texts::instance() {
  static Texts* texts = new Texts;  // lives for the process, as QML singletons may
  return *texts;
}

Texts* Texts::create(QQmlEngine*, QJSEngine*) {
  auto* texts = &instance();
  // Without this the QML engine could delete an object that instance() still hands out.
  QQmlEngine::setObjectOwnership(texts, QQmlEngine::CppOwnership);
  return texts;
}

Texts::Texts() : table_(new TextLookup(nullptr, this)) {}

void Texts::setTexts(std::shared_ptr<const i18n::AppTexts> texts) {
  auto* old = table_;
  table_ = new TextLookup(std::move(texts), this);
  emit tableChanged();
  // The old table is deleted from the event loop, after the signal's handlers have moved to the
  // new one.
  old->deleteLater();
}

}  // namespace vesk::ui
