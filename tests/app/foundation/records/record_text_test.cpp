/*
 * Checks the text, equality and hash of record structs. Each sample type describes itself through
 * static names and a kFields tuple, which textOf turns into text, masking the fields marked for
 * it. Equality is the memberwise comparison the compiler generates, and hashOf has to agree with
 * it. The tests share only type definitions and no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <unordered_set>
#include <variant>

#include <QTimeZone>

#include "records/record.h"

namespace vesk::foundation {
namespace {

// Declares the enumeration together with its names, which enumText, enumName and enumFromName use
// further down.
VESK_ENUM(SampleAlert, emptyConfiguration, startCommandService)

// A small union shaped like the app's status unions.
struct Stopped {
  std::optional<SampleAlert> alert;
  std::optional<std::string> message;
  bool operator==(const Stopped&) const = default;
  // Both alternatives carry the same record name, and the variant name follows it after a dot. A
  // record without a variant name, such as Headers, prints its record name alone.
  static constexpr std::string_view kRecordName = "SampleStatus";
  static constexpr std::string_view kVariantName = "stopped";
  static constexpr auto kFields =
      std::tuple{field("alert", &Stopped::alert), field("message", &Stopped::message)};
};
struct Starting {
  bool operator==(const Starting&) const = default;
  static constexpr std::string_view kRecordName = "SampleStatus";
  static constexpr std::string_view kVariantName = "starting";
  // A record without fields still needs the tuple; it prints as empty parentheses.
  static constexpr auto kFields = std::tuple{};
};
using SampleStatus = std::variant<Stopped, Starting>;

struct Headers {
  // A sorted map, so the text does not depend on the order of insertion: filled with b and then a,
  // it prints a first. The vector below keeps its order and prints [3, 1] as given.
  std::map<std::string, std::string> values;
  std::vector<int> order;
  std::optional<double> ratio;
  bool operator==(const Headers&) const = default;
  static constexpr std::string_view kRecordName = "Headers";
  static constexpr auto kFields =
      std::tuple{field("values", &Headers::values), field("order", &Headers::order),
                 field("ratio", &Headers::ratio)};
};

// Absent optionals print as null, strings print without quotes, and a whole double keeps its
// decimal, so 2.0 does not shrink to 2.
TEST(RecordTextTest, FormsOfRecordsUnionsAndEnumerations) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {textOf(SampleStatus{Starting{}}), "SampleStatus.starting()"},
      {textOf(SampleStatus{Stopped{}}), "SampleStatus.stopped(alert: null, message: null)"},
      {textOf(SampleStatus{Stopped{SampleAlert::emptyConfiguration, "no outbounds"}}),
       "SampleStatus.stopped(alert: SampleAlert.emptyConfiguration, message: no outbounds)"},
      {textOf(Headers{{{"b", "2"}, {"a", "1"}}, {3, 1}, 2.0}),
       "Headers(values: {a: 1, b: 2}, order: [3, 1], ratio: 2.0)"},
      {textOf(Headers{{}, {}, 0.25}), "Headers(values: {}, order: [], ratio: 0.25)"},
      {enumText(SampleAlert::startCommandService), "SampleAlert.startCommandService"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(RecordTextTest, EqualityAndHashAgree) {
  const SampleStatus a = Stopped{SampleAlert::startCommandService, "x"};
  const SampleStatus b = Stopped{SampleAlert::startCommandService, "x"};
  const SampleStatus c = Starting{};
  EXPECT_EQ(a, b);
  // Equal values must hash alike, or hashed containers would miss them. For unequal values this
  // test asks nothing of the hash, since two of them may share one.
  EXPECT_EQ(hashOf(a), hashOf(b));
  EXPECT_NE(a, c);
  EXPECT_EQ(SampleStatus{Starting{}}, SampleStatus{Starting{}});
  // Lists compare in order, maps whatever the order they were filled in.
  Headers first{{{"a", "1"}, {"b", "2"}}, {1, 2}, std::nullopt};
  Headers second{{{"b", "2"}, {"a", "1"}}, {1, 2}, std::nullopt};
  EXPECT_EQ(first, second);
  EXPECT_EQ(hashOf(first), hashOf(second));
  // The same numbers in another order must make the records differ, while the swapped map entries
  // above must not.
  second.order = {2, 1};
  EXPECT_NE(first, second);
}

// A record with date-times, as the profile records hold them.
struct Stamp {
  DateTime at;
  std::optional<DateTime> until;
  bool operator==(const Stamp&) const = default;
  static constexpr std::string_view kRecordName = "Stamp";
  static constexpr auto kFields =
      std::tuple{field("at", &Stamp::at), field("until", &Stamp::until)};
};

// The second argument of DateTime adds microseconds to the milliseconds of the Qt time: 890 ms and
// 123 give a fraction of .890123. Equality takes in both this part and whether the time is UTC, so
// one instant written as UTC and as local time counts as two different values.
TEST(RecordTextTest, DateTimesCompareByInstantToTheMicrosecondAndByTheirUtcFlag) {
  const QDateTime utc(QDate(2025, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
  const Stamp base{DateTime(utc, 123), std::nullopt};
  struct Case {
    const char* what;
    Stamp other;
    bool equal;
  };
  const std::vector<Case> cases{
      {"the same", Stamp{DateTime(utc, 123), std::nullopt}, true},
      {"the same instant in another zone that is not UTC",
       Stamp{DateTime(utc.toLocalTime(), 123), std::nullopt}, false},
      {"another microsecond", Stamp{DateTime(utc, 124), std::nullopt}, false},
      {"no microseconds", Stamp{DateTime(utc), std::nullopt}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(base == c.other, c.equal);
    // Asks for more than equality requires, since the hashes of unequal samples have to differ as
    // well. A hash that left out the microseconds or the UTC flag would fail here.
    EXPECT_EQ(hashOf(base) == hashOf(c.other), c.equal);
  }
  // Two local times of one instant are equal, whichever zone they were made in.
  const auto local = utc.toLocalTime();
  EXPECT_EQ(DateTime(local), DateTime(local.toTimeZone(QTimeZone("Asia/Tehran"))));
  // A default value and one made from a null Qt time are the same, so there is a single form of
  // "no time".
  EXPECT_EQ(DateTime(), DateTime(QDateTime()));
  EXPECT_NE(DateTime(), DateTime(utc));
  EXPECT_EQ(textOf(base), "Stamp(at: 2025-03-04T05:06:07.890123Z, until: null)");
  // Without microseconds the fraction has three digits, not six.
  EXPECT_EQ(textOf(Stamp{DateTime(utc), utc}),
            "Stamp(at: 2025-03-04T05:06:07.890Z, until: 2025-03-04T05:06:07.890Z)");
  EXPECT_EQ(
      DateTime::fromMicrosecondsSinceEpoch(DateTime(utc, 123).toMicrosecondsSinceEpoch(), true),
      DateTime(utc, 123));
  // One microsecond before the epoch must round down to the earlier millisecond: -1 ms plus 999
  // microseconds is -1000 + 999 = -1. Plain integer division would give 0 ms and a negative rest.
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1, true),
            DateTime(QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC), 999));
}

struct Subscription {
  std::string name;
  std::string url;
  std::optional<std::string> token;
  bool operator==(const Subscription&) const = default;
  static constexpr std::string_view kRecordName = "Subscription";
  // The mask belongs to the field's entry here, so a new field prints in full unless its entry
  // names one.
  static constexpr auto kFields = std::tuple{
      field("name", &Subscription::name), field("url", &Subscription::url, TextMask::address),
      field("token", &Subscription::token, TextMask::secret)};
};

TEST(RecordTextTest, MaskedFieldsNeverPrintWhole) {
  // The address mask keeps the scheme and host and drops the user, password, path and query, any
  // of which can grant access. The secret mask keeps nothing of the value.
  EXPECT_EQ(textOf(Subscription{"home", "https://user:pw@sub.example.com/s/abc?t=1", "tok"}),
            "Subscription(name: home, url: https://sub.example.com, token: ***)");
  // Text that is no address is hidden whole, since no harmless part can be picked out. An absent
  // secret prints null, so the text does tell whether there is a token.
  EXPECT_EQ(textOf(Subscription{"home", "no address", std::nullopt}),
            "Subscription(name: home, url: ***, token: null)");
}

TEST(RecordTextTest, EnumerationsReadBackByName) {
  EXPECT_EQ(enumFromName<SampleAlert>("emptyConfiguration"), SampleAlert::emptyConfiguration);
  // Differs from a real name only at its end, so a lookup by prefix or likeness would fail here;
  // an unknown name gives no value instead of throwing.
  EXPECT_EQ(enumFromName<SampleAlert>("startCommandServer"), std::nullopt);
  EXPECT_EQ(enumName(SampleAlert::startCommandService), "startCommandService");
}

}  // namespace
}  // namespace vesk::foundation
