/*
 * Checks how the stored translations are written in each language: letters, digits, quotes,
 * spacing and invisible characters. Most tests hand a predicate to keysWhere, which runs it over
 * the stored text of every key in one locale and returns the keys that match. That set is compared
 * with the exact set expected, often the empty one, so a failure prints the keys at fault. Other
 * checks read a single text with storedText, to show that a required mark is present or that a
 * sentence quotes the label of the control it speaks of. Nothing is changed, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include <QRegularExpression>

#include "compiled_tables.h"
#include "qstring_printer.h"

namespace vesk::i18n {
namespace {

using testing::otherLanguages;
using testing::storedText;

// Decodes the literal as UTF-8, so that Arabic, Persian or accented text written in this source is
// compared with the stored text by character and not by byte.
QString q(const char* text) { return QString::fromUtf8(text); }

// A builder is a key whose info lists at least one placeholder. The result of textKeyIndex is
// dereferenced without a check, so the key must be in the table; the callers here pass keys that
// keysWhere took from it.
bool isBuilder(std::string_view key) {
  return !textKeyInfos()[*textKeyIndex(key)].placeholders.empty();
}

// The set sorts the keys and drops repeats, so a comparison does not depend on the order of the
// table. It holds views and not copies: the key text behind info.key has to outlive the result.
std::set<std::string_view> keysWhere(AppLocale locale,
                                     const std::function<bool(const QString&)>& test) {
  std::set<std::string_view> keys;
  for (const auto& info : textKeyInfos())
    if (test(storedText(locale, info.key))) keys.insert(info.key);
  return keys;
}

// Looks for one UTF-16 code unit, so it suits characters up to U+FFFF, which covers all those
// searched for here.
bool holds(const QString& text, char16_t c) { return text.contains(QChar(c)); }
bool holdsAny(const QString& text, std::u16string_view chars) {
  return std::ranges::any_of(chars, [&](char16_t c) { return holds(text, c); });
}
// Both ends belong to the range: 0x06f0 to 0x06f9 takes in all ten Persian digits. An empty text
// gives false.
bool holdsRange(const QString& text, char16_t first, char16_t last) {
  return std::ranges::any_of(text,
                             [&](QChar c) { return c.unicode() >= first && c.unicode() <= last; });
}

// Left out of kNeverInAText, which is applied to every language, because Persian texts need it.
// The first test looks for it separately in the others.
constexpr char16_t kZwnj = 0x200c;
constexpr char16_t kHamzaAbove = 0x0654;
// Line breaks, tabs, directional marks and isolates, and the no-break spaces.
constexpr std::u16string_view kNeverInAText =
    u"\n\r\t\u00a0\u202f\u2007\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"
    u"\u2028\u2029\u061c\ufeff\u200b\u200d";

// ---- every language ---------------------------------------------------------------------------

TEST(LanguageWritingTest, NoTextHoldsALineBreakADirectionalMarkOrANoBreakSpace) {
  for (AppLocale locale : otherLanguages()) {
    // Comparing with an empty set, where a test for emptiness would do, makes the failure message
    // list the keys that hold a forbidden character.
    EXPECT_EQ(keysWhere(locale, [](const QString& t) { return holdsAny(t, kNeverInAText); }),
              std::set<std::string_view>{})
        << foundation::enumName(locale);
    // The zero-width non-joiner belongs to Persian alone.
    if (locale != AppLocale::fa)
      EXPECT_EQ(keysWhere(locale, [](const QString& t) { return holds(t, kZwnj); }),
                std::set<std::string_view>{})
          << foundation::enumName(locale);
  }
}

TEST(LanguageWritingTest, TheProductNameStaysInLatinLetters) {
  for (AppLocale locale : otherLanguages()) {
    SCOPED_TRACE(foundation::enumName(locale));
    // The title has to match in full, while the texts below need only contain "Vesk" somewhere in
    // the sentence.
    EXPECT_EQ(storedText(locale, "common.appTitle"), "Vesk VPN");
    // Every text that names the app names it "Vesk": never transliterated.
    for (std::string_view key :
         {"dialogs.windowClosing.title", "pages.about.update.upToDate",
          "pages.profiles.msg.updateRequired", "auth.deleteAccount.subtitle"})
      EXPECT_TRUE(storedText(locale, key).contains("Vesk")) << key;
  }
}

// ---- Arabic -----------------------------------------------------------------------------------

TEST(LanguageWritingTest, ArabicUsesArabicLettersPunctuationGuillemetsAndAsciiDigits) {
  const AppLocale ar = AppLocale::ar;
  // Farsi yeh, keheh, heh with yeh above; Persian and Arabic-Indic digits.
  EXPECT_EQ(keysWhere(ar,
                      [](const QString& t) {
                        // Both digit ranges are refused, which leaves ASCII digits for numbers, as
                        // in the password rule at the end of this test with its 10 and 128.
                        return holdsAny(t, u"\u06cc\u06a9\u06c0") ||
                               holdsRange(t, 0x06f0, 0x06f9) || holdsRange(t, 0x0660, 0x0669);
                      }),
            std::set<std::string_view>{});
  // Comma, semicolon and question mark are the Arabic ones; quotes are guillemets, except the
  // straight quotes around a profile name.
  EXPECT_EQ(keysWhere(ar, [](const QString& t) { return holdsAny(t, u",;?\u201c\u201d"); }),
            std::set<std::string_view>{});
  // The expected set is exact in both directions: the test fails if another text gains a straight
  // quote, and also if this one loses its own.
  EXPECT_EQ(keysWhere(ar, [](const QString& t) { return holds(t, u'"'); }),
            std::set<std::string_view>{"pages.profiles.msg.update.failureNamed"});
  // The checks above would also pass for texts without any punctuation. These three show that the
  // Arabic semicolon U+061B, question mark U+061F and comma U+060C are really used.
  EXPECT_TRUE(storedText(ar, "auth.unreachable.body").contains(QChar(0x061b)));
  EXPECT_TRUE(storedText(ar, "dialogs.windowClosing.title").endsWith(QChar(0x061f)));
  EXPECT_TRUE(storedText(ar, "auth.verifyEmail.body").contains(QChar(0x060c)));
  // The sentence quotes the label of the copy control, and the next line holds that label to the
  // same words. A new label therefore needs the sentence and both expectations changed together.
  EXPECT_TRUE(storedText(ar, "auth.logoutConfirmBody").contains(q("«نسخ الرمز المميز»")));
  EXPECT_EQ(storedText(ar, "auth.copyToken"), q("نسخ الرمز المميز"));
  // Tatweel joins the article to the Latin word.
  for (std::string_view key :
       {"errors.connectivity.missingVpnPermission", "errors.tunnel.missingPrivilegeMsg",
        "pages.settings.general.ignoreBatteryOptimizationsMsg"})
    EXPECT_TRUE(storedText(ar, key).contains(q("\u0627\u0644\u0640 VPN")) ||
                storedText(ar, key).contains(q("\u0644\u0644\u0640 VPN")))
        << key;
  EXPECT_EQ(storedText(ar, "auth.register.passwordRule"), q("من 10 إلى 128 حرفًا"));
}

// ---- Persian ----------------------------------------------------------------------------------

// Where Persian orthography needs the zero-width non-joiner: before the plural -ha, after the
// verb prefix mi-, and inside compounds.
const std::set<std::string_view> kPersianJoinerKeys{
    "common.addToClipboard",
    "disclosure.vpn.title",
    "disclosure.vpn.whyBody",
    "disclosure.vpn.dataTitle",
    "disclosure.vpn.dataBody",
    "disclosure.vpn.trafficTitle",
    "disclosure.vpn.trafficBody",
    "disclosure.vpn.consent",
    "disclosure.data.title",
    "disclosure.data.accountTitle",
    "disclosure.data.accountBody",
    "disclosure.data.passwordBody",
    "disclosure.data.useTitle",
    "disclosure.data.useBody",
    "disclosure.data.consent",
    "auth.paste",
    "auth.pasteEmpty",
    "auth.alreadySignedIn",
    "auth.tokenCopied",
    "auth.noTokenStored",
    "auth.deleteAccountRowHint",
    "auth.importLink.body",
    "auth.deleteAccount.subtitle",
    "auth.deleteAccount.consequencePermanent",
    "auth.deleteAccount.consequenceDevice",
    "auth.deleteAccount.consequenceStore",
    "auth.deleteAccount.needsSignIn",
    "auth.deleteAccount.confirmBody",
    "auth.deleteAccount.supportHint",
    "auth.deleteAccount.errorAccountLocked",
    "auth.deleteAccount.errorRateLimited",
    "auth.logoutConfirmTitle",
    "auth.logoutConfirmBody",
    "auth.unreachable.bodyApple",
    "auth.login.pendingActivation",
    "auth.login.updateRequired",
    "auth.register.passwordTooShort",
    "auth.register.tooManyRequests",
    "auth.verifyEmail.bodyGeneric",
    "auth.verifyEmail.note",
    "auth.verifyEmail.noteApple",
    "auth.verifyEmail.resendSent",
    "auth.renew.billingRetry",
    "auth.renew.renewOnWebsite",
    "auth.renew.stillExpired",
    "auth.renew.unavailable.body",
    "pages.proxies.title",
    "pages.proxies.sort",
    "pages.proxies.snapshotEmpty",
    "pages.proxies.fastestServer",
    "pages.proxies.locations",
    "pages.proxies.sortOptions.unsorted",
    "pages.proxies.delay.measuring",
    "pages.profiles.update",
    "pages.profiles.msg.updateRequired",
    "pages.profiles.msg.update.success",
    "pages.about.update.check",
    "pages.about.update.upToDate",
    "pages.about.update.failed",
    "pages.settings.exportDiagnostics",
    "pages.settings.exportDiagnosticsMsg",
    "pages.settings.exportDiagnosticsCopied",
    "pages.settings.general.themeModes.system",
    "pages.settings.general.ignoreBatteryOptimizations",
    "pages.settings.general.ignoreBatteryOptimizationsMsg",
    "pages.settings.general.ignoreBatteryOptimizationsDialogTitle",
    "pages.settings.general.ignoreBatteryOptimizationsDialogBody",
    "pages.settings.general.memoryLimitMsg",
    "pages.settings.general.debugMode",
    "pages.settings.general.debugModeMsg",
    "pages.settings.general.logLevel",
    "notifications.title",
    "notifications.renewal.body",
    "notifications.unavailable.body",
    "dialogs.sortProfiles.sort.lastUpdate",
    "dialogs.windowClosing.connectedTray",
    "dialogs.windowClosing.connectedMenuBar",
    "dialogs.windowClosing.idleTray",
    "dialogs.windowClosing.idleMenuBar",
    "dialogs.appUpdate.title",
    "dialogs.appUpdate.important",
    "dialogs.appUpdate.whatHappens",
    "dialogs.appUpdate.installing",
    "dialogs.appUpdate.failedLaunch",
    "dialogs.appUpdate.notInstalledTitle",
    "connection.protected",
    "connection.unprotected",
    "connection.localRouting.title",
    "connection.localRouting.howToFix",
    "connection.localRouting.stepIncoming",
    "connection.localRouting.commandIntro",
    "connection.localRouting.footer",
    "errors.connection.badCertificate",
    "errors.profiles.invalidConfig",
    "errors.profiles.accountUnavailable",
    "errors.profiles.unsupportedLinkVersion",
    "errors.profiles.configUnreadable",
    "errors.tunnel.missingPrivilegeMsg",
    "errors.tunnel.invalidConfigOptions",
    // Builders.
    "auth.verifyEmail.body",
    "pages.proxies.delay.result",
    "pages.profiles.msg.update.failureNamed",
    "pages.about.update.available",
    "notifications.expiry.body",
    "dialogs.appUpdate.updated",
    "connection.localRouting.body",
    "connection.localRouting.intro",
    "connection.localRouting.stepSharing",
    // The payment periods: "three-month" is a compound.
    "auth.payment.quarterly",
};

// The set comparison goes both ways: a listed text that loses its joiner fails, and so does an
// unlisted text that gains one. A change to a Persian text may thus need a change to the list.
TEST(LanguageWritingTest, PersianHoldsTheZeroWidthNonJoinerWhereItsOrthographyNeedsIt) {
  const auto keys = keysWhere(AppLocale::fa, [](const QString& t) { return holds(t, kZwnj); });
  EXPECT_EQ(keys, kPersianJoinerKeys);
  // The list has 109 keys, 100 plain and 9 with placeholders. Adding or removing a key means
  // changing one of these counts too, and a text that gains or loses its placeholders moves from
  // one count to the other.
  EXPECT_EQ(std::ranges::count_if(keys, [](std::string_view k) { return !isBuilder(k); }), 100);
  EXPECT_EQ(std::ranges::count_if(keys, isBuilder), 9);
  // Each one stands between two Persian letters, never at a space or an end.
  for (std::string_view key : keys) {
    const QString text = storedText(AppLocale::fa, key);
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] != QChar(kZwnj)) continue;
      // This has to be an ASSERT: it leaves the test before the neighbours are read. A joiner at
      // index 0 would otherwise lead to text[-1], and one at the end to an index past the last
      // character.
      ASSERT_TRUE(i > 0 && i + 1 < text.size()) << key;
      // Persian letters belong to the Arabic script in Unicode. A space or a Latin letter does
      // not, so a joiner beside either one fails here.
      EXPECT_TRUE(text[i - 1].script() == QChar::Script_Arabic &&
                  text[i + 1].script() == QChar::Script_Arabic)
          << key;
    }
  }
  // Removing it makes another text: it is stored, not drawn in.
  EXPECT_EQ(storedText(AppLocale::fa, "notifications.title"), q("اعلان\u200cها"));
  // QString compares code unit by code unit, so the joiner makes the two strings unequal although
  // they differ by nothing else.
  EXPECT_NE(storedText(AppLocale::fa, "notifications.title"), q("اعلانها"));
}

TEST(LanguageWritingTest, PersianUsesPersianLettersTheEzafeAndItsOwnPunctuation) {
  const AppLocale fa = AppLocale::fa;
  // Arabic yeh and kaf, and the single-letter ezafe U+06C0, never occur.
  EXPECT_EQ(keysWhere(fa, [](const QString& t) { return holdsAny(t, u"\u064a\u0643\u06c0"); }),
            std::set<std::string_view>{});
  EXPECT_EQ(storedText(fa, "common.unknown"), q("نامشخص"));
  // The ezafe after a final heh is heh and the hamza above.
  const auto ezafe = keysWhere(fa, [](const QString& t) { return holds(t, kHamzaAbove); });
  // 26 plain texts and 3 with placeholders make 29 in all. Adding or removing an ezafe changes a
  // count only when the text gains its first one or loses its last.
  EXPECT_EQ(std::ranges::count_if(ezafe, [](std::string_view k) { return !isBuilder(k); }), 26);
  EXPECT_EQ(std::ranges::count_if(ezafe, isBuilder), 3);
  // The hamza above is a combining mark and is stored after the letter that carries it. The pair
  // must read U+0647 U+0654, so the unit just before each mark is compared with heh.
  for (std::string_view key : ezafe) {
    const QString text = storedText(fa, key);
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text[i] == QChar(kHamzaAbove)) EXPECT_EQ(text[i - 1], QChar(0x0647)) << key;
  }
  // The same Latin marks are refused as in Arabic, and the lines after this one show the
  // Arabic-script semicolon and question mark in use.
  EXPECT_EQ(keysWhere(fa, [](const QString& t) { return holdsAny(t, u",;?\u201c\u201d"); }),
            std::set<std::string_view>{});
  EXPECT_TRUE(storedText(fa, "auth.unreachable.body").contains(QChar(0x061b)));
  EXPECT_TRUE(storedText(fa, "dialogs.windowClosing.title").endsWith(QChar(0x061f)));
  EXPECT_TRUE(storedText(fa, "auth.logoutConfirmBody").contains(q("«کپی توکن شما»")));
  EXPECT_EQ(storedText(fa, "auth.copyToken"), q("کپی توکن شما"));
}

TEST(LanguageWritingTest, PersianWritesPersianDigitsInTheRegistrationRulesOnly) {
  const AppLocale fa = AppLocale::fa;
  // These five are the full set: a Persian digit in any other text fails, and so does a rule that
  // no longer holds one.
  const std::set<std::string_view> rules{
      "auth.register.passwordRule", "auth.register.displayNameRule",
      "auth.register.passwordTooShort", "auth.register.passwordTooLong",
      "auth.register.displayNameTooLong"};
  EXPECT_EQ(keysWhere(fa, [](const QString& t) { return holdsRange(t, 0x06f0, 0x06f9); }), rules);
  // The Arabic-Indic digits are separate code points from the Persian ones, though several look
  // alike, so they need a check of their own.
  EXPECT_EQ(keysWhere(fa, [](const QString& t) { return holdsRange(t, 0x0660, 0x0669); }),
            std::set<std::string_view>{});
  // The first check is met by a single Persian digit. This one rules out a text that mixes them
  // with ASCII digits.
  for (std::string_view key : rules)
    EXPECT_FALSE(holdsRange(storedText(fa, key), u'0', u'9')) << key;
  // The number is 100, stored as U+06F1 U+06F0 U+06F0.
  EXPECT_EQ(storedText(fa, "auth.register.displayNameTooLong"),
            q("نام نمایشی باید حداکثر ۱۰۰ نویسه باشد"));
}

// ---- Latin-script languages ------------------------------------------------------------------

TEST(LanguageWritingTest, FrenchSpacesItsDoublePunctuationWithOrdinarySpaces) {
  const AppLocale fr = AppLocale::fr;
  // With U+2019 refused, an apostrophe in a French text has to be the straight one.
  EXPECT_EQ(keysWhere(fr, [](const QString& t) { return holdsAny(t, u"\u2019\u201c\u201d"); }),
            std::set<std::string_view>{});
  // Matches a question mark, semicolon or colon that follows anything but an ordinary space, an
  // opening guillemet with no space after it, or a closing one with no space before it.
  // "déconnecter?" matches through "r?", while "déconnecter ?" does not. A no-break space does not
  // count as a space here. The pattern is static, so the lambda can use it without a capture.
  static const QRegularExpression unspaced(R"([^ ][?;:]|«[^ ]|[^ ]»)");
  EXPECT_EQ(keysWhere(fr, [](const QString& t) { return unspaced.match(t).hasMatch(); }),
            std::set<std::string_view>{});
  EXPECT_EQ(storedText(fr, "auth.logoutConfirmTitle"), q("Se déconnecter ?"));
}

TEST(LanguageWritingTest, SpanishOpensEveryQuestionWithItsInvertedMark) {
  const AppLocale es = AppLocale::es;
  // Compares counts within each text: two questions need two inverted marks, and a text without
  // questions passes with 0 and 0.
  EXPECT_EQ(keysWhere(es, [](const QString& t) { return t.count(u'?') != t.count(u'¿'); }),
            std::set<std::string_view>{});
  // Equal counts would also hold if no text had a question at all, so at least one inverted mark
  // must exist.
  EXPECT_FALSE(keysWhere(es, [](const QString& t) { return holds(t, u'¿'); }).empty());
}

TEST(LanguageWritingTest, EmDashesStayOnlyWhereEachLanguageKeepsThem) {
  const std::string_view dialogBody = "pages.settings.general.ignoreBatteryOptimizationsDialogBody";
  // Each entry gives every key whose text may hold U+2014 in that language. Russian keeps two such
  // texts, the others one.
  const std::vector<std::pair<AppLocale, std::set<std::string_view>>> cases{
      {AppLocale::ptBr, {dialogBody}}, {AppLocale::ru, {dialogBody, "auth.renew.endedEarlyOn"}},
      {AppLocale::tr, {dialogBody}},   {AppLocale::id, {dialogBody}},
      {AppLocale::zhCn, {dialogBody}}, {AppLocale::zhTw, {dialogBody}},
  };
  for (const auto& [locale, keys] : cases)
    EXPECT_EQ(keysWhere(locale, [](const QString& t) { return holds(t, u'\u2014'); }), keys)
        << foundation::enumName(locale);
  // Chinese sets two where English has one.
  EXPECT_EQ(storedText(AppLocale::zhCn, dialogBody).count(QChar(u'\u2014')), 2);
}

TEST(LanguageWritingTest, RussianNeverInflectsTheProductNameAndQuotesControlsInGuillemets) {
  const AppLocale ru = AppLocale::ru;
  // Finds a Cyrillic letter directly after the name, which is how a case ending would be attached.
  // "Vesk VPN" passes, since a space follows the name.
  static const QRegularExpression inflected(R"(Vesk\p{Cyrillic})");
  EXPECT_EQ(keysWhere(ru, [](const QString& t) { return inflected.match(t).hasMatch(); }),
            std::set<std::string_view>{});
  // Each opening guillemet needs a closing one. A text without any passes, as both counts are 0.
  EXPECT_EQ(keysWhere(ru, [](const QString& t) { return t.count(u'«') != t.count(u'»'); }),
            std::set<std::string_view>{});
  // The label is read from the table and not written out here, so renaming the control makes this
  // test fail until all four dialog texts quote the new name.
  const QString exitLabel = storedText(ru, "common.exit");
  for (std::string_view key :
       {"dialogs.windowClosing.connectedTray", "dialogs.windowClosing.connectedMenuBar",
        "dialogs.windowClosing.idleTray", "dialogs.windowClosing.idleMenuBar"})
    EXPECT_TRUE(storedText(ru, key).contains("«" + exitLabel + "»")) << key;
  EXPECT_TRUE(storedText(ru, "disclosure.vpn.consent")
                  .contains("«" + storedText(ru, "disclosure.agree") + "»"));
}

TEST(LanguageWritingTest, TurkishKeepsItsDottedAndDotlessLetters) {
  const AppLocale tr = AppLocale::tr;
  EXPECT_EQ(storedText(tr, "common.cancel").front(), QChar(0x0130));
  EXPECT_TRUE(storedText(tr, "dialogs.appUpdate.verifying").startsWith(QChar(0x0130)));
  EXPECT_TRUE(storedText(tr, "auth.deleteAccount.errorPaymentInFlight").contains(q("hâlâ")));
  // At least one text must hold the dotless U+0131; none would be left if it had been replaced by
  // an ordinary i throughout.
  EXPECT_FALSE(keysWhere(tr, [](const QString& t) { return holds(t, u'\u0131'); }).empty());
  // The sentence begins with the label of the agree control and the case ending 'e. Turkish
  // endings follow the last vowel of the word, so a new label may need another ending here.
  EXPECT_TRUE(storedText(tr, "disclosure.vpn.consent")
                  .startsWith(storedText(tr, "disclosure.agree") + "'e "));
}

// ---- Chinese ----------------------------------------------------------------------------------

bool isHan(QChar c) { return c.script() == QChar::Script_Han; }
// The limit of 128 matters because isLetterOrNumber is also true for Han characters. Braces count
// as Latin, so a placeholder needs the same space around it as a word.
bool isLatinOrDigit(QChar c) {
  return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'{' || c == u'}';
}

TEST(LanguageWritingTest, ChineseUsesFullWidthPunctuationAndSpacesAroundLatinRuns) {
  for (AppLocale locale : {AppLocale::zhCn, AppLocale::zhTw}) {
    SCOPED_TRACE(foundation::enumName(locale));
    EXPECT_EQ(keysWhere(locale, [](const QString& t) { return holdsAny(t, u",?!;():"); }),
              std::set<std::string_view>{});
    // Latin words, digits and placeholders are set off from Han characters by one space, except
    // the two values that join the words around them.
    EXPECT_EQ(keysWhere(locale,
                        [](const QString& t) {
                          // Looks at each pair of neighbours, starting at 1 so that t[i - 1]
                          // exists; a text of one character or none has no pair and passes. A Han
                          // character right before the V of "VPN" is a hit, and with a space
                          // between them neither pair is.
                          for (qsizetype i = 1; i < t.size(); ++i)
                            if ((isHan(t[i - 1]) && isLatinOrDigit(t[i])) ||
                                (isLatinOrDigit(t[i - 1]) && isHan(t[i])))
                              return true;
                          return false;
                        }),
              (std::set<std::string_view>{"pages.proxies.delay.result", "auth.renew.endedOn"}));
    // The check above asks for a space and this one limits it: no double space, none at either end
    // of the text, and none before or after a full-width mark, which brings its own width.
    static const QRegularExpression badSpace(
        R"(  |^ | $| [，。：？、（）“”「」]|[，。：？、（）“”「」] )");
    EXPECT_EQ(keysWhere(locale, [](const QString& t) { return badSpace.match(t).hasMatch(); }),
              std::set<std::string_view>{});
  }
  // Labels stand between curved quotes in Simplified Chinese, corner brackets in Traditional.
  EXPECT_EQ(keysWhere(AppLocale::zhCn, [](const QString& t) { return holdsAny(t, u"「」"); }),
            std::set<std::string_view>{});
  // The two checks are mirror images: each script refuses the quotes of the other, so a label
  // copied from one Chinese text to the other with its quotes is caught.
  EXPECT_EQ(keysWhere(AppLocale::zhTw, [](const QString& t) { return holdsAny(t, u"“”"); }),
            std::set<std::string_view>{});
  EXPECT_TRUE(storedText(AppLocale::zhCn, "disclosure.vpn.consent")
                  .contains("“" + storedText(AppLocale::zhCn, "disclosure.agree") + "”"));
  EXPECT_TRUE(storedText(AppLocale::zhTw, "auth.logoutConfirmBody")
                  .contains("「" + storedText(AppLocale::zhTw, "auth.copyToken") + "」"));
}

}  // namespace
}  // namespace vesk::i18n
