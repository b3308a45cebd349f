/*
 * Checks the compiled text tables of the languages besides English, both against English and
 * against each other. Raw texts, with placeholders still in them, come from storedText and are
 * compared key by key to find translations that are missing, left in English or unexpectedly
 * alike. Other tests wrap a table in an AppTexts tree and read it through typed members and flat
 * keys, which must agree, and then fill builders with values. The expectations are exact sets and
 * exact strings, so changing a translation usually means changing a list here as well. The tables
 * are cached by compiledTable and shared between the tests as const.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QRegularExpression>

#include "compiled_tables.h"
#include "i18n/app_texts.h"
#include "i18n/typed_members.h"
#include "qstring_printer.h"

namespace vesk::i18n {
namespace {

using testing::compiledTable;
using testing::otherLanguages;
using testing::storedText;
using KeyGroup = std::vector<std::string_view>;

// Decodes the literal as UTF-8 explicitly, since the expected texts hold Arabic, Cyrillic and
// Chinese characters.
QString q(const char* text) { return QString::fromUtf8(text); }
// Gives the raw English text, so two builders compare equal only if their placeholders match too.
QString english(std::string_view key) { return storedText(AppLocale::en, key); }

// Keys keep the order of textKeyInfos(). The result holds views, so it relies on the key storage
// behind that table outliving the vector.
std::vector<std::string_view> allKeys() {
  std::vector<std::string_view> keys;
  for (const auto& info : textKeyInfos()) keys.push_back(info.key);
  return keys;
}

// ---- every key, in the language's own words --------------------------------------------------

TEST(LanguageTablesTest, EveryLanguageAnswersEveryKeyAndOnlyItsListedTextsMatchEnglish) {
  // Lists, for each language, the keys whose translation is rightly identical to English, such as
  // a French word spelled the same. A language with no such key still needs its empty entry,
  // because the lookup below uses at(), which throws for a missing locale.
  const std::map<AppLocale, std::set<std::string_view>> sameAsEnglish{
      {AppLocale::ar, {}},
      {AppLocale::es, {"pages.settings.general.title"}},
      {AppLocale::fa, {}},
      {AppLocale::fr, {"common.version", "common.ok", "notifications.title"}},
      {AppLocale::id,
       {"pages.proxies.sortOptions.unsorted", "auth.login.emailLabel", "auth.register.emailLabel"}},
      {AppLocale::ptBr, {"common.ok", "pages.about.links"}},
      {AppLocale::ru, {"common.ok"}},
      {AppLocale::tr, {}},
      {AppLocale::zhCn, {}},
      {AppLocale::zhTw, {}},
  };
  for (AppLocale locale : otherLanguages()) {
    SCOPED_TRACE(foundation::enumName(locale));
    const auto table = compiledTable(locale);
    EXPECT_EQ(table->locale(), locale);
    // Checked apart from the comparison below, so that a gap in a table is reported as a gap and
    // not merely as a text that equals English.
    EXPECT_TRUE(table->missingKeys().empty());
    // A copy, because the two keys common to all languages are added to it while the map stays
    // const.
    auto expected = sameAsEnglish.at(locale);
    // The product name, and the copyright line that holds only its two values.
    expected.insert({"common.appTitle", "pages.about.copyright"});
    std::set<std::string_view> same;
    for (std::string_view key : allKeys())
      if (storedText(locale, key) == english(key)) same.insert(key);
    // Equality works in both directions: a text that was left in English adds an unlisted key, and
    // a listed key whose text has since been translated is missing from the found set. Either one
    // fails.
    EXPECT_EQ(same, expected);
  }
}

TEST(LanguageTablesTest, EveryBuilderHoldsTheEnglishPlaceholdersOnceEachInTheEnglishOrder) {
  // Matches a name in braces that starts with a letter and captures it without the braces, so
  // {days} yields days. It is static so that the pattern is built once for all languages and keys.
  static const QRegularExpression placeholder(R"(\{([A-Za-z][A-Za-z0-9]*)\})");
  for (AppLocale locale : otherLanguages()) {
    SCOPED_TRACE(foundation::enumName(locale));
    for (const auto& info : textKeyInfos()) {
      // Keys without placeholders are plain texts, not builders, so there is no list to compare
      // with.
      if (info.placeholders.empty()) continue;
      std::vector<std::string> found;
      for (const auto& match : placeholder.globalMatch(storedText(locale, info.key)))
        found.push_back(match.captured(1).toStdString());
      // Comparing vectors and not sets makes order and count matter. If English has {version} then
      // {size}, a translation that swaps them, drops one or repeats one fails, even though the
      // sentence might read well. A translator therefore has to word the sentence around the
      // English order.
      EXPECT_EQ(found, std::vector<std::string>(info.placeholders.begin(), info.placeholders.end()))
          << info.key;
    }
  }
}

// Walks the typed members of each tree and asks for the same key in two more ways: through the
// tree's operator[] and through the flatMap of its metadata. All three answers must have the same
// content.
TEST(LanguageTablesTest, EveryLanguageTreeAnswersEveryKeyFromItsOwnTableTypedAndFlatAlike) {
  for (AppLocale locale : otherLanguages()) {
    SCOPED_TRACE(foundation::enumName(locale));
    const AppTexts tree(compiledTable(locale));
    EXPECT_EQ(tree.locale(), locale);
    // Counts the callback's runs, so a typed tree that lacks a member for some key cannot pass
    // just because the members it does have are right.
    std::size_t visited = 0;
    forEachTypedMember(tree, [&](std::string_view key, const TextValue& typed) {
      ++visited;
      // The language's own lookup answers: nothing comes from English.
      const auto own = tree.metadata().flatMap(key);
      const auto flat = tree[key];
      // A fatal assertion returns only from this lambda, not from the test. It protects the
      // dereferences below for this key, and the count has already been raised, so the total at
      // the end stays meaningful.
      ASSERT_TRUE(own && flat) << key;
      // Both values must hold the same variant alternative, plain text or builder. Otherwise the
      // std::get on the flat value below would throw instead of reporting a readable mismatch.
      ASSERT_EQ(flat->index(), typed.index()) << key;
      if (const auto* text = std::get_if<QString>(&typed)) {
        EXPECT_EQ(std::get<QString>(*flat), *text) << key;
        EXPECT_EQ(std::get<QString>(*own), *text) << key;
        return;
      }
      // A builder can't be compared directly, so each one is called with the same arguments and
      // the resulting strings are compared.
      TextArguments arguments;
      for (std::string_view name : textKeyInfos()[*textKeyIndex(key)].placeholders) {
        // The placeholders days and delay get the whole number 7, as their typed forms take
        // numbers. The rest get their own name in angle brackets, so {version} becomes <version>
        // and a value put in the wrong place is easy to spot in a failure.
        const bool whole = name == "days" || name == "delay";
        arguments.emplace(std::string(name),
                          whole ? TextArg(7) : TextArg("<" + std::string(name) + ">"));
      }
      const auto built = std::get<TextBuilder>(typed)(arguments);
      EXPECT_EQ(std::get<TextBuilder>(*flat)(arguments), built) << key;
      EXPECT_EQ(std::get<TextBuilder>(*own)(arguments), built) << key;
    });
    EXPECT_EQ(visited, textKeyInfos().size());
    // pages.about is a branch that has texts below it, such as pages.about.links, but is no text
    // itself. It must give an empty result just as an unknown key does.
    EXPECT_FALSE(tree["pages.about"]);
    EXPECT_FALSE(tree["common.nothing"]);
  }
}

// ---- one text for several keys --------------------------------------------------------------

struct Shares {
  // The two lists below hold only departures from English. A pair of keys in neither list is
  // expected to read alike exactly when the English texts do.
  AppLocale locale;
  // Keys that read alike although their English texts differ.
  std::vector<KeyGroup> joined;
  // Pairs of keys that read differently although their English texts are equal.
  std::vector<std::pair<std::string_view, std::string_view>> split;
};

// Each key adds one to the sum if the group holds it, so common.quit and common.exit in quitExit
// give 1 + 1 = 2, while a pair with one outsider gives 1. This relies on a and b being different
// keys and on a group naming each key once, since a repeated key would reach 2 on its own.
bool inOneGroup(const std::vector<KeyGroup>& groups, std::string_view a, std::string_view b) {
  return std::ranges::any_of(groups, [&](const KeyGroup& group) {
    return std::ranges::count(group, a) + std::ranges::count(group, b) == 2;
  });
}

// The pair is tried both ways round, so an entry may name its keys in either order, whatever their
// order in textKeyInfos().
bool isSplit(const Shares& shares, std::string_view a, std::string_view b) {
  return std::ranges::any_of(shares.split, [&](const auto& pair) {
    return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
  });
}

// Compares every pair of keys within a language. Sharing that is not listed may point to a text
// copied to the wrong key, and a lost share to wording that has drifted apart.
TEST(LanguageTablesTest, KeysShareATextExactlyWhereTheLanguageSaysSo) {
  const KeyGroup quitExit{"common.quit", "common.exit"};
  // Used in place of quitExit where the log-out texts read the same as well. One larger group is
  // needed, because two separate groups would leave pairs such as common.quit and auth.logout
  // expected to differ.
  const KeyGroup quitAndLogOut{"common.quit", "common.exit", "auth.logout",
                               "auth.logoutConfirmAction"};
  const KeyGroup privacy{"disclosure.privacyPolicy", "pages.about.privacyPolicy"};
  const KeyGroup terms{"disclosure.terms", "pages.about.termsAndConditions"};
  const KeyGroup deletion{"auth.deleteSection", "auth.deleteAccountRow",
                          "auth.deleteAccount.title"};
  const KeyGroup createAccount{"auth.register.createAccount", "auth.register.submit"};
  const KeyGroup invalidConfig{"errors.profiles.invalidConfig", "errors.tunnel.invalidConfig"};
  // The plan dialog's close button reads as the common one in English already.
  const KeyGroup closeDismiss{"common.close", "notifications.dismiss", "auth.planTransition.close"};
  const KeyGroup renew{"notifications.expired.action", "auth.renew.settingsRow"};
  // These named pairs are equal in English and are split in several languages, mostly between a
  // login text and its counterpart elsewhere.
  const std::pair<std::string_view, std::string_view> verifyFailed{"auth.login.verifyFailed",
                                                                   "auth.register.verifyFailed"};
  const std::pair<std::string_view, std::string_view> generic{"auth.login.generic",
                                                              "auth.register.generic"};
  const std::pair<std::string_view, std::string_view> sortName{"pages.proxies.sortOptions.name",
                                                               "dialogs.sortProfiles.sort.name"};
  const std::pair<std::string_view, std::string_view> invalidUrl{"pages.profiles.msg.invalidUrl",
                                                                 "errors.profiles.invalidUrl"};
  // Each row gives the locale, the joined groups and the split pairs. Splits are not transitive:
  // Persian sets the login password label apart from the register and the delete-account labels
  // with two entries, while those last two are still expected to match each other. A joined group
  // must likewise name every key that shares the text, including those already equal in English.
  const std::vector<Shares> cases{
      {AppLocale::ar,
       {quitExit, deletion, privacy, {"notifications.renewal.title", "auth.renew.settingsRow"}},
       {}},
      {AppLocale::es, {quitExit, privacy}, {verifyFailed}},
      {AppLocale::fa,
       {quitAndLogOut,
        closeDismiss,
        createAccount,
        deletion,
        privacy,
        {"notifications.renewal.title", "auth.renew.settingsRow"}},
       {{"auth.login.passwordLabel", "auth.register.passwordLabel"},
        {"auth.login.passwordLabel", "auth.deleteAccount.passwordLabel"},
        invalidUrl,
        {"auth.login.openWebsite", "auth.verifyEmail.openWebsite"},
        {"auth.login.openWebsite", "auth.unreachable.openAccount"},
        {"dialogs.appUpdate.openAccount", "auth.verifyEmail.openWebsite"},
        {"dialogs.appUpdate.openAccount", "auth.unreachable.openAccount"}}},
      {AppLocale::fr, {quitExit, terms, privacy}, {verifyFailed, generic}},
      {AppLocale::id, {quitAndLogOut, closeDismiss, invalidConfig, createAccount}, {}},
      {AppLocale::ptBr, {quitAndLogOut, privacy}, {verifyFailed}},
      {AppLocale::ru,
       {{"common.exit", "auth.logout", "auth.logoutConfirmAction"},
        terms,
        privacy,
        invalidConfig,
        {"auth.login.passwordEmpty", "auth.register.passwordRequired"},
        createAccount},
       {{"notifications.expired.title", "connection.subscriptionExpired"},
        {"notifications.expired.title", "auth.renew.title"}}},
      {AppLocale::tr,
       {closeDismiss,
        {"errors.connectivity.unexpected", "errors.unexpected", "errors.profiles.unexpected"},
        privacy,
        createAccount},
       {}},
      {AppLocale::zhCn,
       {quitExit, renew, invalidConfig, createAccount},
       {sortName,
        invalidUrl,
        {"auth.login.emailLabel", "auth.register.emailLabel"},
        {"auth.login.emailEmpty", "auth.register.emailRequired"},
        verifyFailed,
        generic}},
      {AppLocale::zhTw,
       {closeDismiss, quitExit, renew, invalidConfig, deletion, createAccount},
       {sortName, invalidUrl, verifyFailed, generic}},
  };
  const auto keys = allKeys();
  for (const auto& shares : cases) {
    SCOPED_TRACE(foundation::enumName(shares.locale));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Starting at i + 1 visits each unordered pair once and never pairs a key with itself, which
      // inOneGroup depends on.
      for (std::size_t j = i + 1; j < keys.size(); ++j) {
        const bool englishAlike = english(keys[i]) == english(keys[j]);
        // For Spanish, common.quit and common.exit differ in English but are in a group, so they
        // must match. The two verifyFailed keys are equal in English but split, so they must
        // differ. A group wins over a split if a pair is in both, and a split has no effect on
        // keys whose English texts already differ.
        const bool expected = (englishAlike && !isSplit(shares, keys[i], keys[j])) ||
                              inOneGroup(shares.joined, keys[i], keys[j]);
        EXPECT_EQ(storedText(shares.locale, keys[i]) == storedText(shares.locale, keys[j]),
                  expected)
            << keys[i] << " and " << keys[j];
      }
    }
  }
}

// Closely related languages are the likeliest to have a text pasted from one table into the other.
// The lists name the keys whose wording is the same in both, and one more shared key fails the
// test.
TEST(LanguageTablesTest, NeighbouringLanguagesShareOnlyTheirCommonWords) {
  // The builder of the copyright line is the same everywhere; the payment periods below are
  // spelled alike in Spanish and Portuguese.
  const std::vector<std::tuple<AppLocale, AppLocale, std::set<std::string_view>>> cases{
      {AppLocale::es,
       AppLocale::ptBr,
       {"common.appTitle",
        "common.cancel",
        "auth.importLink.confirm",
        "auth.logoutCancel",
        "common.kContinue",
        "auth.register.passwordRule",
        "pages.proxies.title",
        "pages.proxies.sort",
        "pages.proxies.automatic",
        "pages.proxies.sortOptions.usage",
        "pages.proxies.ipInfo.country",
        "pages.settings.exportDiagnostics",
        "pages.settings.general.locale",
        "pages.settings.general.themeMode",
        "pages.settings.general.themeModes.light",
        "pages.settings.general.silentStart",
        "components.subscriptionInfo.planExpiryNever",
        "notifications.expired.action",
        "dialogs.appUpdate.install",
        "connection.connect",
        "connection.starting",
        "connection.connecting",
        "connection.connected",
        "connection.disconnect",
        "connection.disconnecting",
        "connection.reconnect",
        "connection.protected",
        "connection.localRouting.copy",
        "connection.localRouting.copied",
        "pages.about.copyright",
        "auth.payment.quarterly",
        "auth.payment.annual"}},
      {AppLocale::zhCn,
       AppLocale::zhTw,
       {"common.appTitle",
        "common.version",
        "common.cancel",
        "common.quit",
        "common.exit",
        "common.unknown",
        "disclosure.vpn.trafficTitle",
        "disclosure.data.useTitle",
        "pages.proxies.title",
        "pages.proxies.sort",
        "pages.proxies.locations",
        "pages.about.update.upToDate",
        "pages.settings.general.themeModes.dark",
        "components.stats.traffic",
        "components.subscriptionInfo.planExpiryNever",
        "notifications.title",
        "notifications.clearAll",
        "dialogs.sortProfiles.sort.lastUpdate",
        "auth.logoutCancel",
        "pages.about.copyright"}},
  };
  for (const auto& [a, b, expected] : cases) {
    // Collects the keys whose raw texts are identical in both tables. The comparison is exact, so
    // a difference in one accent or punctuation mark keeps a key out.
    std::set<std::string_view> shared;
    for (std::string_view key : allKeys())
      if (storedText(a, key) == storedText(b, key)) shared.insert(key);
    EXPECT_EQ(shared, expected) << foundation::enumName(a) << " and " << foundation::enumName(b);
  }
  // The sets above prove only that two tables agree, not what they say. These two lines pin the
  // wording itself, and because both keys are in the shared sets, they fix the Portuguese and the
  // Simplified Chinese text as well.
  EXPECT_EQ(storedText(AppLocale::es, "auth.register.passwordRule"), q("De 10 a 128 caracteres"));
  EXPECT_EQ(storedText(AppLocale::zhTw, "pages.about.update.upToDate"),
            q("Vesk VPN 已是最新版本。"));
}

// ---- texts as they are quoted ----------------------------------------------------------------

struct Quoted {
  AppLocale locale;
  std::string_view key;
  // Empty for a plain text. It also tells the test below which kind of value to expect, so a row
  // for a builder has to give its values.
  TextArguments arguments;
  QString expected;
};

TEST(LanguageTablesTest, TextsReadExactlyAsWrittenWithTheirValuesInPlace) {
  // The address is a build setting that is already placed in the stored text, so the expected
  // Arabic sentence is put together from the same setting and holds for any build.
  const QString support = VESK_SUPPORT_EMAIL;
  const std::vector<Quoted> cases{
      {AppLocale::ar, "errors.connectivity.missingVpnPermission", {}, q("إذن الـ VPN مفقود")},
      {AppLocale::ar, "connection.connecting", {}, q("جار الاتصال...")},
      {AppLocale::ar,
       "disclosure.vpn.consent",
       {},
       q("بالنقر على «موافقة ومتابعة»، فإنك توافق على استخدام خدمة VPN كما هو موضح أعلاه.")},
      {AppLocale::ar,
       "notifications.expiry.body",
       {{"days", 1}},
       q("ينتهي اشتراكك خلال 1 يومًا. جدّده للبقاء متصلًا.")},
      {AppLocale::ar,
       "notifications.expiry.body",
       {{"days", 30}},
       q("ينتهي اشتراكك خلال 30 يومًا. جدّده للبقاء متصلًا.")},
      {AppLocale::ar, "pages.proxies.delay.result", {{"delay", 120}}, q("التأخير: 120 مللي ثانية")},
      {AppLocale::ar,
       "dialogs.appUpdate.body",
       {{"version", "2.1.0"}, {"size", 48}},
       q("الإصدار 2.1.0 من Vesk VPN جاهز للتثبيت (48 ميغابايت).")},
      {AppLocale::ar,
       "pages.profiles.msg.update.failureNamed",
       {{"name", "Home \"2\""}},
       q("فشل تحديث \"Home \"2\"\"")},
      {AppLocale::ar,
       "auth.login.accountSuspendedApple",
       {},
       q("حسابك غير نشط. تواصل معنا على ") + support + q(" وسنحل المشكلة.")},
      {AppLocale::es, "pages.proxies.delay.result", {{"delay", 0}}, q("Latencia: 0ms")},
      {AppLocale::es,
       "notifications.expiry.body",
       {{"days", 1}},
       q("Tu suscripción caduca en 1 día(s). Renuévala para seguir conectado.")},
      {AppLocale::es, "dialogs.windowClosing.title", {}, q("¿Mantener Vesk VPN en ejecución?")},
      {AppLocale::es,
       "auth.logoutConfirmBody",
       {},
       q("Cerrar sesión desconecta y elimina tu token de autenticación de este dispositivo. Si no "
         "lo tienes guardado, cópialo primero con «Copiar tu token». ¿Continuar?")},
      {AppLocale::fa, "notifications.title", {}, q("اعلان\u200cها")},
      {AppLocale::fa, "connection.protected", {}, q("محافظت\u200cشده")},
      {AppLocale::fa, "disclosure.data.passwordTitle", {}, q("گذرواژه\u0654 شما")},
      {AppLocale::fa, "auth.register.passwordRule", {}, q("بین ۱۰ تا ۱۲۸ نویسه")},
      {AppLocale::fa,
       "pages.profiles.msg.update.failureNamed",
       {{"name", "Home"}},
       q("به\u200cروزرسانی «Home» ناموفق بود")},
      {AppLocale::fa,
       "notifications.expiry.body",
       {{"days", 3}},
       q("اشتراک شما تا 3 روز دیگر منقضی می\u200cشود. برای متصل ماندن آن را تمدید کنید.")},
      {AppLocale::fa,
       "dialogs.appUpdate.body",
       {{"version", "2.1.0"}, {"size", 48}},
       q("نسخه\u0654 2.1.0 از Vesk VPN آماده\u0654 نصب است (48 مگابایت).")},
      {AppLocale::fr, "pages.proxies.delay.result", {{"delay", 85}}, q("Latence : 85 ms")},
      {AppLocale::fr,
       "notifications.renewal.body",
       {},
       q("Votre abonnement se renouvelle automatiquement demain ; aucune action n'est requise.")},
      {AppLocale::fr,
       "dialogs.appUpdate.downloading",
       {{"downloaded", 12.5}, {"total", 48}},
       q("Téléchargement : 12.5 sur 48 Mo…")},
      {AppLocale::fr,
       "auth.logoutConfirmBody",
       {},
       q("La déconnexion coupe la connexion et supprime votre jeton d'authentification de cet "
         "appareil. Si vous ne l'avez pas sauvegardé, copiez-le d'abord avec « Copier votre "
         "jeton ». Continuer ?")},
      {AppLocale::id, "pages.proxies.delay.result", {{"delay", 7}}, q("Latensi: 7ms")},
      {AppLocale::id, "disclosure.agree", {}, q("Setuju & Lanjutkan")},
      {AppLocale::id,
       "dialogs.windowClosing.idleTray",
       {},
       q("Vesk VPN tetap ada di baki sistem. Keluar akan menutupnya sepenuhnya.")},
      {AppLocale::ptBr, "pages.about.update.upToDate", {}, q("O Vesk VPN está atualizado.")},
      {AppLocale::ptBr,
       "components.subscriptionInfo.planExpiry",
       {{"date", "3 de março"}},
       q("Plano expira em: 3 de março")},
      {AppLocale::ptBr,
       "auth.logoutConfirmBody",
       {},
       q("Sair desconecta e remove seu token de autenticação deste dispositivo. Se você não o "
         "salvou, copie-o primeiro com “Copiar seu token”. Continuar?")},
      {AppLocale::ru,
       "notifications.expiry.body",
       {{"days", 21}},
       q("Ваша подписка истекает через 21 дн. Продлите её, чтобы оставаться на связи.")},
      {AppLocale::ru,
       "auth.renew.endedOn",
       {{"plan", "Pro"}, {"date", "3 марта"}},
       q("Ваш тариф «Pro» закончился 3 марта.")},
      {AppLocale::ru,
       "auth.renew.endedEarlyOn",
       {{"date", "3 марта"}},
       q("Ваш тариф закончился раньше срока — 3 марта.")},
      {AppLocale::ru,
       "dialogs.appUpdate.downloading",
       {{"downloaded", 1.5}, {"total", 48}},
       q("Загрузка: 1.5 из 48 МБ…")},
      {AppLocale::tr, "common.cancel", {}, q("İptal")},
      {AppLocale::tr,
       "dialogs.appUpdate.updated",
       {{"version", "2.1.0"}},
       q("2.1.0 sürümüne güncellendi.")},
      {AppLocale::tr,
       "pages.profiles.msg.update.failureNamed",
       {{"name", ""}},
       q("\"\" güncellenemedi")},
      {AppLocale::tr,
       "pages.profiles.msg.updateRequired",
       {},
       q("Bu bağlantı için Vesk'ın daha yeni bir sürümü gerekiyor. Lütfen uygulamayı "
         "güncelleyin.")},
      {AppLocale::zhCn,
       "connection.localRouting.body",
       {{"adapter", "Wi-Fi"}},
       q("Wi-Fi 上开启了 IP 路由，导致 Windows 将 Vesk VPN "
         "自身的连接送回隧道，所有流量都无法通过。")},
      {AppLocale::zhCn, "pages.proxies.delay.result", {{"delay", 85}}, q("延迟：85毫秒")},
      {AppLocale::zhCn,
       "auth.renew.endedOn",
       {{"plan", "专业版"}, {"date", "2025-03-03"}},
       q("您的专业版套餐已于 2025-03-03 结束。")},
      {AppLocale::zhCn, "auth.scanQr", {}, q("扫描二维码")},
      {AppLocale::zhTw,
       "pages.profiles.msg.update.failureNamed",
       {{"name", "家用"}},
       q("更新「家用」失敗")},
      {AppLocale::zhTw,
       "components.subscriptionInfo.renewDate",
       {{"date", "2025/3/3"}},
       q("續訂日期：2025/3/3")},
      {AppLocale::zhTw, "auth.scanQr", {}, q("掃描 QR 碼")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(foundation::enumName(c.locale) + " " + std::string(c.key));
    // A new tree for each row costs little, since the table behind it comes from the cache.
    const AppTexts tree(compiledTable(c.locale));
    const auto value = tree[c.key];
    // Ends the test on an unknown key, because the value is dereferenced right after.
    ASSERT_TRUE(value);
    // Picks the variant alternative to read. If a row's arguments don't fit the kind of its key,
    // std::get throws and the test fails at the row named in the trace.
    if (c.arguments.empty()) {
      EXPECT_EQ(std::get<QString>(*value), c.expected);
    } else {
      EXPECT_EQ(std::get<TextBuilder>(*value)(c.arguments), c.expected);
    }
  }
}

// Repeats the value check through the typed members, where a builder takes a struct with named
// fields instead of a map of arguments. Here a misspelled placeholder name fails to compile.
TEST(LanguageTablesTest, TypedBuildersPutTheirValuesInUnchanged) {
  const AppTexts persian(compiledTable(AppLocale::fa));
  // The number appears as the Latin digits 120 inside Persian text, the same as through the flat
  // lookup.
  EXPECT_EQ(persian.pages().proxies().delay().result({.delay = 120}),
            q("تأخیر: 120 میلی\u200cثانیه"));
  const AppTexts turkish(compiledTable(AppLocale::tr));
  // The sentence opens with the address itself, so nothing may be added in front of the value or
  // changed in its letter case.
  EXPECT_EQ(turkish.auth().verifyEmail().body({.email = "ada@example.org"}),
            q("ada@example.org adresine bir doğrulama bağlantısı gönderdik. Hesabınızı "
              "etkinleştirmek için bağlantıyı açın, ardından oturum açın."));
  const AppTexts russian(compiledTable(AppLocale::ru));
  // The name brings its own quotes into a text that already quotes it. They stay as they are,
  // which gives two closing quotes in a row.
  EXPECT_EQ(russian.pages().profiles().msg().update().failureNamed({.name = "Дом \"1\""}),
            q("Не удалось обновить \"Дом \"1\"\""));
  const AppTexts chinese(compiledTable(AppLocale::zhTw));
  EXPECT_EQ(chinese.notifications().expiry().body({.days = 1}),
            q("您的訂閱將在 1 天後到期。請續訂以保持連線。"));
}

}  // namespace
}  // namespace vesk::i18n
