/*
 * Checks the app's text tables and the two ways of reading them: typed getters such as
 * pages().about(), and a flat lookup by dotted key. A table is made from raw pairs of key and
 * text, validated on the way, and an AppTexts tree is then built over it. A value is either a
 * plain text or a builder that fills named placeholders. The tests hold both ways to the same
 * results, hold the key list to the typed tree, and use a small French table to show that missing
 * keys fall back to English.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "i18n/app_texts.h"
#include "i18n/typed_members.h"
#include "qstring_printer.h"

namespace vesk::i18n {
namespace {

// Decodes as UTF-8, so expected texts can carry an ellipsis or Cyrillic letters in ordinary narrow
// literals.
QString q(const char* text) { return QString::fromUtf8(text); }

// Gives nothing both for a missing key and for a key that holds a builder, so a comparison with an
// expected text fails in either case instead of throwing from std::get.
std::optional<QString> textOf(const std::optional<TextValue>& value) {
  if (!value || !std::holds_alternative<QString>(*value)) return std::nullopt;
  return std::get<QString>(*value);
}

std::optional<TextBuilder> builderOf(const std::optional<TextValue>& value) {
  if (!value || !std::holds_alternative<TextBuilder>(*value)) return std::nullopt;
  return std::get<TextBuilder>(*value);
}

// Holds four of the English keys, two plain and two with placeholders, so the tests can tell a
// translated text from a fallback. A table may leave keys out, but what it holds must have the
// same placeholders as English.
std::shared_ptr<const TextTable> partialFrench() {
  const RawText texts[] = {
      {"common.ok", u"D'accord"},
      {"common.cancel", u"Annuler"},
      {"pages.about.update.available", u"Mettre \u00e0 jour vers {version}"},
      {"auth.renew.endedOn", u"Votre forfait {plan} a pris fin le {date}."},
  };
  auto table = TextTable::make(AppLocale::fr, texts);
  // An ASSERT cannot be used in a function that returns a value, so a rejected table is raised as
  // an exception, which fails the calling test with the reason.
  if (!table) throw std::logic_error(table.error().message);
  return *table;
}

// ---- shape ---------------------------------------------------------------------------------

TEST(AppTextsTest, EnglishHoldsEveryKeyAndEveryBuiltInTableTheSameKeys) {
  const auto infos = textKeyInfos();
  // Fixed counts make a key that is added or dropped show up here; whoever changes the key list
  // changes these numbers too. The second one counts the keys with placeholders, and the builder
  // cases further down must cover the same keys.
  EXPECT_EQ(infos.size(), 329);
  EXPECT_EQ(std::ranges::count_if(infos, [](const auto& i) { return !i.placeholders.empty(); }),
            21);
  std::set<std::string_view> groups;
  for (const auto& info : infos) groups.insert(info.key.substr(0, info.key.find('.')));
  EXPECT_EQ(groups,
            (std::set<std::string_view>{"common", "disclosure", "auth", "pages", "components",
                                        "notifications", "dialogs", "connection", "errors"}));
  for (const auto& builtIn : tables::builtInTables()) {
    const auto table = builtIn.make();
    EXPECT_EQ(table->locale(), builtIn.locale);
    // A gap would not be visible in use, since a tree falls back to English, so completeness has
    // to be asked of the table itself.
    EXPECT_TRUE(table->missingKeys().empty()) << foundation::enumName(builtIn.locale);
  }
}

TEST(AppTextsTest, TablesRefuseUnknownKeysAndOtherPlaceholders) {
  struct Case {
    std::vector<RawText> texts;
    std::string error;
  };
  // An entry has a single fault, because the message is compared whole. pages.about is a group of
  // texts and not a text, so it counts as unknown. The third table is refused although its two
  // entries are valid alone. Placeholder names do not come out in the order of the text: {version}
  // {name} is reported as [name, version]. In { version} the space keeps the braces from being a
  // placeholder, so it gives the brace error and not a mismatch of names.
  const std::vector<Case> cases{
      {{{"common.nope", u"x"}}, "table [fr]: unknown key [common.nope]"},
      {{{"pages.about", u"x"}}, "table [fr]: unknown key [pages.about]"},
      {{{"common.ok", u"a"}, {"common.ok", u"b"}}, "table [fr]: key [common.ok] appears twice"},
      {{{"pages.about.update.available", u"Version"}},
       "table [fr]: [pages.about.update.available] has placeholders [], English has [version]"},
      {{{"pages.about.update.available", u"{version} {name}"}},
       "table [fr]: [pages.about.update.available] has placeholders [name, version], English "
       "has [version]"},
      {{{"common.ok", u"{version}"}},
       "table [fr]: [common.ok] has placeholders [version], English has []"},
      {{{"common.ok", u"O{K"}},
       "table [fr]: [common.ok] has a brace that is not part of a placeholder"},
      {{{"common.ok", u"OK}"}},
       "table [fr]: [common.ok] has a brace that is not part of a placeholder"},
      {{{"pages.about.update.available", u"{ version}"}},
       "table [fr]: [pages.about.update.available] has a brace that is not part of a placeholder"},
  };
  for (const auto& c : cases) {
    const auto table = TextTable::make(AppLocale::fr, c.texts);
    ASSERT_FALSE(table) << c.error;
    EXPECT_EQ(table.error().message, c.error);
  }
}

TEST(AppTextsTest, SectionsAreMadeOnFirstReadAndKeptPerTree) {
  // Both trees are built from the same English source, so the differing addresses below show that
  // sections belong to a tree and not to the table.
  const AppTexts first(englishTable());
  const AppTexts second(englishTable());
  // Comparing addresses shows that a repeated read returns the same object, here at the top level
  // and below it two levels further down. A getter that built a new section per call would fail.
  EXPECT_EQ(&first.pages(), &first.pages());
  EXPECT_EQ(&first.pages().about().update(), &first.pages().about().update());
  EXPECT_NE(&first.pages(), &second.pages());
  EXPECT_NE(&first.pages().about(), &second.pages().about());
}

// ---- lookup ----------------------------------------------------------------------------------

TEST(AppTextsTest, FlatLookupFindsWholeKeysOnly) {
  const AppTexts english(englishTable());
  const AppTexts french(partialFrench());
  EXPECT_EQ(textOf(english["common.cancel"]), q("Cancel"));
  EXPECT_EQ(textOf(english["auth.logoutCancel"]), q("Cancel"));
  // The k belongs to the key: common.kContinue resolves while common.continue, among the misses
  // below, does not.
  EXPECT_EQ(textOf(english["common.kContinue"]), q("Continue"));
  EXPECT_EQ(textOf(english["auth.register.submit"]), q("Create account"));
  // French is tried too because its tree goes on to English when its own table has no entry, so a
  // near miss must be refused by both steps.
  for (const AppTexts* tree : {&english, &french}) {
    // Near misses: names of groups, the empty key, a change of case, a space at either end and a
    // text key with one more part. They show that the lookup compares the whole key, without
    // trimming, folding case or accepting a prefix.
    for (const char* key :
         {"pages.about", "pages", "", "Common.cancel", "common.cancel ", " common.cancel",
          "common.cancel.x", "common.continue", "nothing.here"}) {
      EXPECT_FALSE((*tree)[key]) << "[" << key << "] on " << foundation::enumName(tree->locale());
    }
  }
}

TEST(AppTextsTest, FlatBuilderGivesWhatTheTypedBuilderGives) {
  const AppTexts english(englishTable());
  const auto builder = builderOf(english["pages.about.update.available"]);
  ASSERT_TRUE(builder);
  // The flat builder takes arguments by name at run time and can fail, so its result is an
  // expected, which compares equal to a text when it holds that text. The typed builder yields the
  // text directly, since its arguments are checked by the compiler.
  EXPECT_EQ((*builder)({{"version", "2.1.0"}}), q("Update to 2.1.0"));
  EXPECT_EQ(english.pages().about().update().available({.version = "2.1.0"}), q("Update to 2.1.0"));
}

TEST(AppTextsTest, ABuilderWithoutOneOfItsArgumentsIsAnErrorAndGivesNoText) {
  const AppTexts english(englishTable());
  const auto available = builderOf(english["pages.about.update.available"]);
  ASSERT_TRUE(available);
  EXPECT_EQ((*available)({}),
            std::unexpected(MissingTextArgument{"pages.about.update.available", "version"}));
  const auto endedOn = builderOf(english["auth.renew.endedOn"]);
  ASSERT_TRUE(endedOn);
  // plan is given, so the failure is about date alone. Names are matched with their case: Date
  // does not stand in for date, and the surplus name is not what the error reports.
  const auto result = (*endedOn)({{"plan", "Pro"}, {"Date", "Mar 3, 2026"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "text [auth.renew.endedOn] needs the argument [date]");
}

// The typed builders take their arguments by name; one left out does not compile.
template <class Args>
concept FilledWithPlanOnly = requires {
  Args{.plan = "Pro"};
};
// As a concept, an initialiser that does not compile makes the answer false instead of breaking
// the build, so the asserts below can test for both outcomes.
template <class Args>
concept FilledWithPlanAndDate = requires {
  Args{.plan = "Pro", .date = "Mar 3, 2026"};
};
template <class Args>
concept FilledWithDaysAsText = requires {
  Args{.days = "three"};
};
// The positive check gives the next one its meaning: if plan were renamed, the initialiser with
// plan alone would be ill-formed for that reason, and the negative assert would pass without
// proving that date is required.
static_assert(FilledWithPlanAndDate<AuthRenewTexts::EndedOnArgs>);
static_assert(!FilledWithPlanOnly<AuthRenewTexts::EndedOnArgs>);
static_assert(!FilledWithDaysAsText<NotificationsExpiryTexts::BodyArgs>);
// A member left out of a braced initialiser is initialised from empty braces. If these types had a
// default constructor, an argument of such a type could be left out and the call would still
// compile.
static_assert(!std::is_default_constructible_v<TextArg>);
static_assert(!std::is_default_constructible_v<WholeNumber>);

TEST(AppTextsTest, EveryBuilderFillsItsPlaceholdersInOrder) {
  const AppTexts t(englishTable());
  // arguments feeds the flat builder, while typed holds the result of the typed one, already built
  // when the list is made; both are compared with the same expected text.
  struct Case {
    const char* key;
    TextArguments arguments;
    QString typed;
    const char* expected;
  };
  // Quotation marks and Cyrillic letters show that an argument goes into the text as it is, with
  // no escaping or loss of characters.
  const QString adapter = q("Ethernet \"2\" Сеть");
  // Several values sit on an edge. The day count 1 still gives day(s), as the text has no separate
  // singular. 48.5 keeps its decimal and 2026 gets no digit grouping. A delay of 0 is printed as 0
  // ms and not treated as absent. The spaces around Wi-Fi are kept, which leaves a double space
  // before the name and one before the full stop. Mixed case in an e-mail address stays as typed,
  // and quotation marks inside a quoted name are not escaped.
  const std::vector<Case> cases{
      {"components.subscriptionInfo.planExpiry",
       {{"date", "Mar 3, 2026"}},
       t.components().subscriptionInfo().planExpiry({.date = "Mar 3, 2026"}),
       "Plan expiry: Mar 3, 2026"},
      {"components.subscriptionInfo.renewDate",
       {{"date", "Apr 1, 2026"}},
       t.components().subscriptionInfo().renewDate({.date = "Apr 1, 2026"}),
       "Renew date: Apr 1, 2026"},
      {"notifications.expiry.body",
       {{"days", 1}},
       t.notifications().expiry().body({.days = 1}),
       "Your subscription expires in 1 day(s). Renew to stay connected."},
      {"dialogs.appUpdate.body",
       {{"version", "2.1.0"}, {"size", 48.5}},
       t.dialogs().appUpdate().body({.version = "2.1.0", .size = 48.5}),
       "Vesk VPN 2.1.0 is ready to install (48.5 MB)."},
      {"dialogs.appUpdate.downloading",
       {{"downloaded", 12}, {"total", 48}},
       t.dialogs().appUpdate().downloading({.downloaded = 12, .total = 48}),
       "Downloading 12 of 48 MB\u2026"},
      {"dialogs.appUpdate.updated",
       {{"version", "2.1.0"}},
       t.dialogs().appUpdate().updated({.version = "2.1.0"}),
       "Updated to 2.1.0."},
      {"dialogs.appUpdate.notInstalledBody",
       {{"version", "2.0.9"}},
       t.dialogs().appUpdate().notInstalledBody({.version = "2.0.9"}),
       "Vesk VPN is still on 2.0.9. Try again later, or get the latest version from your "
       "account page."},
      {"connection.localRouting.body",
       {{"adapter", adapter}},
       t.connection().localRouting().body({.adapter = adapter}),
       "IP routing is turned on for Ethernet \"2\" Сеть, so Windows sends Vesk VPN's own "
       "connections back into the tunnel and nothing gets through."},
      {"connection.localRouting.dialogTitle",
       {{"adapter", adapter}},
       t.connection().localRouting().dialogTitle({.adapter = adapter}),
       "Turn off IP routing on Ethernet \"2\" Сеть"},
      {"connection.localRouting.intro",
       {{"adapter", " Wi-Fi "}},
       t.connection().localRouting().intro({.adapter = " Wi-Fi "}),
       "Something on this PC turned on IP routing for  Wi-Fi . Turn off whichever of these you "
       "use:"},
      {"connection.localRouting.stepSharing",
       {{"adapter", "Wi-Fi"}},
       t.connection().localRouting().stepSharing({.adapter = "Wi-Fi"}),
       "Mobile hotspot or Internet Connection Sharing: turn off Mobile hotspot in Settings > "
       "Network & internet. Then press Windows+R, type ncpa.cpl and press Enter, right-click "
       "Wi-Fi, choose Properties, and on the Sharing tab untick the option that lets other "
       "network users connect."},
      {"pages.proxies.delay.result",
       {{"delay", 0}},
       t.pages().proxies().delay().result({.delay = 0}),
       "Latency: 0 ms"},
      {"pages.profiles.msg.update.failureNamed",
       {{"name", "My \"home\" VPN"}},
       t.pages().profiles().msg().update().failureNamed({.name = "My \"home\" VPN"}),
       "Failed to update \"My \"home\" VPN\""},
      {"pages.about.update.available",
       {{"version", "2.1.0"}},
       t.pages().about().update().available({.version = "2.1.0"}),
       "Update to 2.1.0"},
      {"pages.about.copyright",
       {{"year", 2026}, {"company", "Vesk Labs"}},
       t.pages().about().copyright({.year = 2026, .company = "Vesk Labs"}),
       "\u00a9 2026 Vesk Labs"},
      {"auth.verifyEmail.body",
       {{"email", "Mixed.Case@Example.COM"}},
       t.auth().verifyEmail().body({.email = "Mixed.Case@Example.COM"}),
       "We've sent a verification link to Mixed.Case@Example.COM. Open it to activate your "
       "account, then sign in."},
      {"auth.renew.endedOn",
       {{"plan", "Pro"}, {"date", "Mar 3, 2026"}},
       t.auth().renew().endedOn({.plan = "Pro", .date = "Mar 3, 2026"}),
       "Your Pro plan ended on Mar 3, 2026."},
      {"auth.renew.endedOnNoPlan",
       {{"date", "Mar 3, 2026"}},
       t.auth().renew().endedOnNoPlan({.date = "Mar 3, 2026"}),
       "Your subscription ended on Mar 3, 2026."},
      {"auth.renew.endedEarlyOn",
       {{"date", "Mar 3, 2026"}},
       t.auth().renew().endedEarlyOn({.date = "Mar 3, 2026"}),
       "Your plan ended early on Mar 3, 2026."},
      {"auth.renew.refundedOn",
       {{"date", "Mar 3, 2026"}},
       t.auth().renew().refundedOn({.date = "Mar 3, 2026"}),
       "Your purchase was refunded and your plan ended on Mar 3, 2026."},
      {"auth.renew.signedInAs",
       {{"email", "A@B.example"}},
       t.auth().renew().signedInAs({.email = "A@B.example"}),
       "Renewing the plan for A@B.example"},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    covered.insert(c.key);
    EXPECT_EQ(c.typed, q(c.expected));
    const auto builder = builderOf(t[c.key]);
    ASSERT_TRUE(builder);
    EXPECT_EQ((*builder)(c.arguments), q(c.expected));
  }
  // Collects the keys with placeholders from the key list itself and compares them with the cases
  // run above. There are 21 such keys and 21 cases; a new builder that gets no case fails here.
  std::set<std::string> builders;
  for (const auto& info : textKeyInfos())
    if (!info.placeholders.empty()) builders.insert(std::string(info.key));
  EXPECT_EQ(covered, builders);
}

TEST(AppTextsTest, TextsKeepTheirTypographicCharacters) {
  const AppTexts t(englishTable());
  struct Case {
    QString text;
    const char* expected;
  };
  // Code points on the expected side keep look-alikes apart: the ellipsis is one character and not
  // three dots, and the password rule has an en dash between 10 and 128. The reconnect message
  // differs, since its text ends in three plain dots. Wording that appears under two keys, such as
  // the two unexpected errors, is read from both. VESK_SUPPORT_EMAIL is joined to its neighbouring
  // literals at compile time, so it must expand to a string literal.
  const std::vector<Case> cases{
      {t.connection().starting(), "Starting\u2026"},
      {t.connection().connecting(), "Connecting\u2026"},
      {t.connection().disconnecting(), "Disconnecting\u2026"},
      {t.dialogs().appUpdate().verifying(), "Checking the download\u2026"},
      {t.pages().about().update().checking(), "Checking\u2026"},
      {t.pages().proxies().delay().measuring(), "Measuring\u2026"},
      {t.auth().renew().checking(), "Checking your subscription\u2026"},
      {t.connection().reconnectMsg(), "Reconnecting for taking into account the changes..."},
      {t.notifications().renewal().body(),
       "Your subscription renews automatically tomorrow \u2014 no action needed."},
      {t.auth().kRegister().passwordRule(), "10\u2013128 characters"},
      {t.auth().kRegister().displayNameRule(),
       "Up to 100 characters \u00b7 letters, numbers, spaces, _ and -"},
      {t.auth().logoutConfirmBody(),
       "Logging out disconnects and removes your authentication token from this device. If you "
       "don't have the token saved, copy it first with \u201cCopy your token\u201d. Continue?"},
      {t.common().appTitle(), "Vesk VPN"},
      {t.pages().proxies().sortOptions().name(), "Alphabetically"},
      {t.dialogs().sortProfiles().sort().name(), "Alphabetically"},
      {t.errors().unexpected(), "Unexpected error"},
      {t.errors().profiles().unexpected(), "Unexpected error"},
      {t.auth().deleteAccount().errorAccountLocked(),
       "This account is under review, so it can't be deleted right now. Please "
       "contact " VESK_SUPPORT_EMAIL "."},
      {t.auth().unreachable().body(),
       "We couldn't reach the server \u2014 your network may be blocking it. Please try again in "
       "a moment, or import the authentication token from your account page instead. If you "
       "can't access your account, contact us at " VESK_SUPPORT_EMAIL "."},
      {t.auth().planTransition().close(), "Close"},
      {t.auth().payment().quarterly(), "Quarterly"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, q(c.expected));
  // A getter hands out the same text object every time.
  EXPECT_EQ(&t.common().ok(), &t.common().ok());
}

TEST(AppTextsTest, TheTypedTreeAndTheFlatLookupAgreeOnEveryKey) {
  const AppTexts english(englishTable());
  const AppTexts french(partialFrench());
  // The French tree exercises both sources, its own four texts and the English ones behind them,
  // and the typed getter and the flat lookup have to pick the same source for a key.
  for (const AppTexts* tree : {&english, &french}) {
    std::vector<std::string_view> visited;
    forEachTypedMember(*tree, [&](std::string_view key, const TextValue& typed) {
      visited.push_back(key);
      const auto flat = (*tree)[key];
      // Inside a lambda a failed ASSERT leaves only the lambda, so the walk goes on with the next
      // key. It also guards the dereference that follows.
      ASSERT_TRUE(flat) << key;
      // The index tells a text from a builder. It has to agree first, because std::get on the
      // other alternative throws.
      ASSERT_EQ(flat->index(), typed.index()) << key;
      if (const auto* text = std::get_if<QString>(&typed)) {
        EXPECT_EQ(std::get<QString>(*flat), *text) << key;
        return;
      }
      // Builders are compared by what they produce, so both are run with the same arguments. The
      // placeholder names come from the key list and each gets 7: in English, auth.renew.endedOn
      // yields "Your 7 plan ended on 7." Filling in all the names matters, since with one missing
      // both builders could return an error and no text would be compared.
      TextArguments arguments;
      for (std::string_view name : textKeyInfos()[*textKeyIndex(key)].placeholders)
        arguments.emplace(std::string(name), 7);
      EXPECT_EQ(std::get<TextBuilder>(*flat)(arguments), std::get<TextBuilder>(typed)(arguments))
          << key;
    });
    std::vector<std::string_view> keys;
    for (const auto& info : textKeyInfos()) keys.push_back(info.key);
    // Vectors are compared in order, so a key that is skipped, visited twice or out of sequence
    // fails. The typed tree therefore has to be walked in the order of the key list.
    EXPECT_EQ(visited, keys);
  }
}

// ---- language trees --------------------------------------------------------------------------

TEST(AppTextsTest, ALanguageTreeFallsBackToEnglishForKeysItsTableLacks) {
  const AppTexts french(partialFrench());
  EXPECT_EQ(french.locale(), AppLocale::fr);
  EXPECT_EQ(french.common().ok(), q("D'accord"));
  EXPECT_EQ(textOf(french["common.ok"]), q("D'accord"));
  // The French table has no common.close, so both ways of reading give the English text; the
  // fallback works key by key and not for a whole table.
  EXPECT_EQ(french.common().close(), q("Close"));
  EXPECT_EQ(textOf(french["common.close"]), q("Close"));
  EXPECT_EQ(french.pages().about().update().available({.version = "2.1.0"}),
            q("Mettre \u00e0 jour vers 2.1.0"));
  EXPECT_EQ(french.auth().renew().endedOn({.plan = "Pro", .date = "3 mars"}),
            q("Votre forfait Pro a pris fin le 3 mars."));
  // The template falls back as well, while the argument stays as given, which puts a French date
  // into an English sentence.
  EXPECT_EQ(french.auth().renew().endedOnNoPlan({.date = "3 mars"}),
            q("Your subscription ended on 3 mars."));
  EXPECT_FALSE(french["common.nothing"]);

  // The language's own lookup answers only what its table holds; English stays English.
  EXPECT_EQ(textOf(french.metadata().flatMap("common.ok")), q("D'accord"));
  // common.close did resolve through the tree above, so this lookup tells a translated key from a
  // borrowed one.
  EXPECT_FALSE(french.metadata().flatMap("common.close"));
  EXPECT_EQ(textOf(englishFlatMap("common.ok")), q("OK"));
  // An English tree made after the French one still gives OK, so the French entry did not reach
  // the English table.
  EXPECT_EQ(textOf(AppTexts(englishTable())["common.ok"]), q("OK"));
}

TEST(AppTextsTest, EveryKeyTheRestOfTheAppReadsResolvesInEnglish) {
  const AppTexts english(englishTable());
  // Written out by hand and not taken from textKeyInfos(), so that renaming or dropping a key
  // fails here even when the tables agree among themselves. A key that is read by its string has
  // no compiler check, which is what this list makes up for. It mixes texts and builders, and its
  // order does not matter.
  const std::vector<std::string> keys{
      "errors.connectivity.unexpected",
      "errors.connectivity.missingVpnPermission",
      "errors.connectivity.missingNotificationPermission",
      "errors.tunnel.invalidConfig",
      "errors.tunnel.serviceNotRunning",
      "errors.unexpected",
      "errors.profiles.unexpected",
      "errors.profiles.invalidUrl",
      "errors.profiles.invalidConfig",
      "errors.profiles.canceledByUser",
      "errors.profiles.subscriptionExpired",
      "errors.profiles.accountUnavailable",
      "errors.profiles.unsupportedLinkVersion",
      "errors.profiles.configUnreadable",
      "auth.alreadySignedIn",
      "errors.connection.timeout",
      "errors.connection.badCertificate",
      "errors.connection.badResponse",
      "errors.connection.connectionError",
      "errors.connection.unexpected",
      "pages.profiles.msg.save.success",
      "pages.profiles.msg.invalidUrl",
      "pages.profiles.msg.updateRequired",
      "pages.profiles.msg.add.failure",
      "pages.profiles.msg.update.success",
      "pages.proxies.fastestServer",
      "pages.proxies.autoRotate",
      "pages.proxies.empty",
      "pages.proxies.snapshotEmpty",
      "pages.proxies.automatic",
      "pages.proxies.locations",
      "pages.proxies.sortOptions.unsorted",
      "pages.proxies.sortOptions.name",
      "pages.proxies.sortOptions.delay",
      "pages.proxies.sortOptions.usage",
      "connection.localRouting.title",
      "connection.localRouting.howToFix",
      "connection.localRouting.stepIncoming",
      "connection.localRouting.commandIntro",
      "connection.localRouting.copy",
      "connection.localRouting.copied",
      "connection.localRouting.footer",
      "pages.profiles.msg.update.failureNamed",
      "connection.localRouting.body",
      "connection.localRouting.dialogTitle",
      "connection.localRouting.intro",
      "connection.localRouting.stepSharing",
      "auth.register.createAccount",
      "auth.register.emailLabel",
      "auth.register.passwordLabel",
      "auth.register.displayNameLabel",
      "auth.register.passwordRule",
      "auth.register.displayNameRule",
      "auth.register.emailRequired",
      "auth.register.emailInvalid",
      "auth.register.passwordRequired",
      "auth.register.passwordTooShort",
      "auth.register.passwordTooLong",
      "auth.register.displayNameRequired",
      "auth.register.displayNameTooLong",
      "auth.register.displayNameInvalid",
      "auth.register.submit",
      "auth.register.tooManyRequests",
      "auth.register.verifyFailed",
      "auth.register.generic",
      "auth.verifyEmail.title",
      "auth.verifyEmail.body",
      "auth.verifyEmail.bodyGeneric",
      "auth.verifyEmail.note",
      "auth.verifyEmail.resend",
      "auth.verifyEmail.resendSent",
      "auth.verifyEmail.resendFailed",
      "auth.verifyEmail.openWebsite",
      "auth.verifyEmail.backToLogin",
      "auth.logout",
      "auth.logoutConfirmTitle",
      "auth.logoutConfirmBody",
      "auth.logoutConfirmAction",
      "auth.logoutCancel",
      "auth.deleteAccount.errorPassword",
      "auth.deleteAccount.errorNeedsLogin",
      "auth.deleteAccount.errorAccountLocked",
      "auth.deleteAccount.errorPaymentInFlight",
      "auth.deleteAccount.errorRateLimited",
      "auth.deleteAccount.errorUnreachable",
      "auth.deleteAccount.errorGeneric",
      "auth.account",
      "auth.copyToken",
      "auth.noTokenStored",
      "auth.tokenCopied",
      "auth.renew.unavailableTitle",
      "auth.renew.settingsRow",
      "auth.renew.endedOnNoPlan",
      "auth.renew.ended",
      "pages.profiles.update",
      "components.subscriptionInfo.planExpiry",
      "components.subscriptionInfo.renewDate",
      "components.subscriptionInfo.autoRenew",
      "components.subscriptionInfo.manualRenew",
      "components.subscriptionInfo.planExpiryNever",
      "auth.renew.title",
      "auth.renew.stillExpired",
      "auth.renew.success",
      "auth.renew.activeNotice",
      "auth.renew.contactSupport",
      "auth.renew.refunded",
      "auth.renew.refundedOn",
      "auth.renew.billingRetry",
      "auth.renew.endedEarlyOn",
      "auth.renew.endedOn",
      "auth.renew.unavailable.body",
      "auth.renew.unavailable.suspended",
      "auth.renew.unavailable.deactivated",
      "auth.renew.unavailable.deleted",
      "auth.renew.unavailable.pending",
      "auth.planTransition.close",
      "auth.payment.monthly",
      "auth.payment.quarterly",
      "auth.payment.annual",
      "auth.login.signInWithEmail",
      "auth.login.emailLabel",
      "auth.login.passwordLabel",
      "auth.login.emailEmpty",
      "auth.login.passwordEmpty",
      "auth.login.signInButton",
      "auth.login.invalidCredentials",
      "auth.login.accountSuspended",
      "auth.login.accountDeactivated",
      "auth.login.pendingActivation",
      "auth.login.verifyFailed",
      "auth.login.updateRequired",
      "auth.login.generic",
      "auth.login.openWebsite",
      "auth.deleteAccount.title",
      "auth.deleteAccount.subtitle",
      "auth.deleteAccount.consequencePermanent",
      "auth.deleteAccount.consequenceDevice",
      "auth.deleteAccount.consequenceStore",
      "auth.deleteAccount.needsSignIn",
      "auth.deleteAccount.passwordLabel",
      "auth.deleteAccount.confirmAction",
      "auth.deleteAccount.confirmTitle",
      "auth.deleteAccount.confirmBody",
      "auth.deleteAccount.confirmProceed",
      "auth.deleteAccount.cancel",
      "auth.deleteAccount.done",
      "auth.deleteAccount.supportHint",
      "notifications.title",
      "notifications.empty",
      "notifications.clearAll",
      "notifications.dismiss",
      "notifications.expiry.title",
      "notifications.expiry.body",
      "notifications.renewal.title",
      "notifications.renewal.body",
      "notifications.expired.title",
      "notifications.expired.body",
      "notifications.expired.action",
      "notifications.unavailable.title",
      "notifications.unavailable.body",
      "notifications.unavailable.action",
      "dialogs.appUpdate.title",
      "dialogs.appUpdate.body",
      "dialogs.appUpdate.important",
      "dialogs.appUpdate.whatHappens",
      "dialogs.appUpdate.connectFirst",
      "dialogs.appUpdate.install",
      "dialogs.appUpdate.later",
      "dialogs.appUpdate.skip",
      "dialogs.appUpdate.downloading",
      "dialogs.appUpdate.verifying",
      "dialogs.appUpdate.installing",
      "dialogs.appUpdate.failedDownload",
      "dialogs.appUpdate.failedDamaged",
      "dialogs.appUpdate.failedLaunch",
      "dialogs.appUpdate.updated",
      "dialogs.appUpdate.notInstalledTitle",
      "dialogs.appUpdate.notInstalledBody",
      "dialogs.appUpdate.openAccount",
      "pages.about.update.available",
      "pages.about.update.check",
      "pages.about.update.checking",
      "pages.about.update.upToDate",
      "pages.about.update.failed",
      "pages.about.update.website",
      "pages.about.update.websiteSubtitle",
      "common.ok",
      "common.cancel",
      "common.close",
      "dialogs.windowClosing.title",
      "dialogs.windowClosing.connectedTray",
      "dialogs.windowClosing.idleTray",
      "dialogs.windowClosing.remember",
      "dialogs.windowClosing.keepRunning",
      "common.exit",
      "connection.reconnectMsg",
      "connection.connect",
      "connection.connecting",
      "connection.connected",
      "connection.disconnect",
      "connection.disconnecting",
      "connection.tapToConnect",
      "common.quit",
      "auth.paste",
      "auth.pasteEmpty",
      "disclosure.vpn.title",
      "disclosure.vpn.whyTitle",
      "disclosure.vpn.whyBody",
      "disclosure.vpn.dataTitle",
      "disclosure.vpn.dataBody",
      "disclosure.vpn.trafficTitle",
      "disclosure.vpn.trafficBody",
      "disclosure.vpn.consent",
      "disclosure.data.title",
      "disclosure.data.accountTitle",
      "disclosure.data.accountBody",
      "disclosure.data.passwordTitle",
      "disclosure.data.passwordBody",
      "disclosure.data.useTitle",
      "disclosure.data.useBody",
      "disclosure.data.consent",
      "disclosure.privacyPolicy",
      "disclosure.terms",
      "disclosure.agree",
      "disclosure.decline",
      "common.reset",
      "pages.proxies.title",
      "pages.proxies.testDelay",
      "pages.proxies.sort",
      "pages.settings.title",
      "pages.settings.advanced",
      "pages.settings.general.title",
      "pages.settings.general.locale",
      "pages.settings.general.themeMode",
      "pages.settings.general.themeModes.system",
      "pages.settings.general.themeModes.light",
      "pages.settings.general.themeModes.dark",
      "pages.settings.general.blockAds",
      "pages.settings.general.actionAtClosing",
      "pages.settings.general.autoStart",
      "pages.settings.general.silentStart",
      "pages.settings.general.memoryLimit",
      "pages.settings.general.memoryLimitMsg",
      "pages.settings.general.connectionTestUrl",
      "dialogs.windowClosing.askEachTime",
      "pages.about.title",
      "pages.about.links",
      "pages.about.support",
      "pages.about.telegramChannel",
      "pages.about.termsAndConditions",
      "pages.about.privacyPolicy",
      "pages.about.copyright",
      "common.addToClipboard",
      "common.version",
      "common.appTitle",
      "auth.renew.renewHintWeb",
      "auth.renew.renewOnWebsite",
      "auth.renew.checking",
      "auth.renew.checkAgain",
      "auth.unreachable.body",
      "auth.unreachable.openAccount",
      "auth.unreachable.contactSupport",
      "pages.home.title",
      "connection.starting",
      "connection.subscriptionExpired",
      "connection.accountUnavailable",
      "connection.protected",
      "connection.unprotected",
      "pages.proxies.activeProxy",
      "pages.proxies.selectLocation",
      "pages.proxies.tapToChoose",
      "pages.proxies.ipInfo.country",
      "pages.proxies.delay.measuring",
      "pages.proxies.delay.testing",
      "pages.proxies.delay.noResponse",
      "pages.proxies.delay.timeout",
      "pages.proxies.delay.result",
      "components.stats.trafficTotal",
  };
  // Presence alone is tested, so a key holding a builder passes as well. EXPECT and not ASSERT
  // lets one run report all the keys that are missing.
  for (const auto& key : keys) EXPECT_TRUE(english[key]) << key;
  // These three must remain builders: without their placeholders they would still pass the loop
  // above, but a caller that wants to pass arguments would find a plain text.
  EXPECT_TRUE(builderOf(english["pages.profiles.msg.update.failureNamed"]));
  EXPECT_TRUE(builderOf(english["connection.localRouting.stepSharing"]));
  EXPECT_TRUE(builderOf(english["pages.about.copyright"]));
  EXPECT_EQ(textOf(english["common.close"]), q("Close"));
}

}  // namespace
}  // namespace vesk::i18n
