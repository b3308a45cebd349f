/*
 * Checks how the text of a subscription header becomes upload, download, total and expiry numbers.
 * Three outcomes are kept apart: a filled result, an empty result when a needed value is missing,
 * and an exception when an item has no equals sign.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include "profiles/parse/subscription_userinfo.h"

#include "qt_printers.h"

namespace vesk::profiles {
namespace {

// The instant as local time, as the header's times are read (a UTC time of the same instant is
// another value).
QDateTime at(std::int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toLocalTime();
}

TEST(SubscriptionUserinfoTest, ReadsTheFourValues) {
  const auto info =
      parseSubscriptionUserinfo("upload=1; download=2; total=3000; expire=1735689600");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->upload, 1);
  EXPECT_EQ(info->download, 2);
  EXPECT_EQ(info->total, 3000);
  EXPECT_EQ(info->expire, at(1735689600));
  EXPECT_FALSE(info->refillDate);
  EXPECT_FALSE(info->webPageUrl);
}

TEST(SubscriptionUserinfoTest, ZeroTotalAndExpiryMeanUnlimitedAndNever) {
  const auto info = parseSubscriptionUserinfo("upload=1; download=2; total=0; expire=0");
  ASSERT_TRUE(info);
  // A zero does not stay zero: the parser puts a very large finite number in its place, one for
  // the total and another for the expiry.
  EXPECT_EQ(info->total, 1'099'511'627'776'001);
  EXPECT_EQ(info->expire.toSecsSinceEpoch(), 92'233'720'368);
  // Names without numbers count as present: the defaults apply.
  const auto named = parseSubscriptionUserinfo("upload=1;download=2;total=;expire=soon");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->total, 1'099'511'627'776'001);
}

TEST(SubscriptionUserinfoTest, DecimalsAreCutAndASecondEqualsSignIsIgnored) {
  // Blanks around names and values are dropped, 10.9 loses its fraction, and of "2=7" just the
  // part before the second equals sign counts.
  const auto info = parseSubscriptionUserinfo(" upload = 10.9 ;download=2=7;total=5;expire=100");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->upload, 10);
  EXPECT_EQ(info->download, 2);
}

TEST(SubscriptionUserinfoTest, MissingValuesGiveNoInformation) {
  // The defaults need the names to be there; leaving out total and expire altogether gives no
  // result.
  EXPECT_FALSE(parseSubscriptionUserinfo("upload=1; download=2"));
  // Upload has no default, so a value that is not a number counts as missing.
  EXPECT_FALSE(parseSubscriptionUserinfo("upload=x; download=2; total=3; expire=4"));
  EXPECT_FALSE(parseSubscriptionUserinfo("download=2; total=3; expire=4"));
}

TEST(SubscriptionUserinfoTest, AnItemWithoutAValueFailsTheWholeHeader) {
  // The closing semicolon leaves an empty last item, which has no equals sign.
  EXPECT_THROW(parseSubscriptionUserinfo("upload=1; download=2; total=3; expire=4;"),
               SubscriptionHeaderError);
  // Total and expiry are missing too, yet the broken item decides: it throws instead of giving an
  // empty result.
  EXPECT_THROW(parseSubscriptionUserinfo("upload=1; download"), SubscriptionHeaderError);
}

}  // namespace
}  // namespace vesk::profiles
