/*
 * Checks the shared rules that turn loose text and JSON values into whole numbers, and epoch
 * seconds into local times. Bad input yields an empty optional, while a time too far ahead is held
 * at a limit.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "profiles/parse/text_rules.h"
#include "qt_printers.h"

namespace vesk::profiles {
namespace {

TEST(TextRulesTest, WholeNumbersAreDecimalWithAnOptionalSignAndBlanksAround) {
  EXPECT_EQ(parseWholeNumber("12"), 12);
  EXPECT_EQ(parseWholeNumber(" -7 "), -7);
  EXPECT_EQ(parseWholeNumber("+5"), 5);
  // The last text is a proper decimal number but too large for 64 bits; it is refused, not wrapped
  // or clamped.
  for (const auto* text : {"", " ", "1.5", "12h", "0x10", "++5", "+-5", "99999999999999999999"})
    EXPECT_FALSE(parseWholeNumber(text)) << text;
}

TEST(TextRulesTest, ANumberMayHaveItsFractionCutOff) {
  EXPECT_EQ(parseNumberCut("42"), 42);
  EXPECT_EQ(parseNumberCut("1536.9"), 1536);
  // The cut goes towards zero: -2.5 gives -2, where rounding down would give -3.
  EXPECT_EQ(parseNumberCut("-2.5"), -2);
  EXPECT_EQ(parseNumberCut("1e3"), 1000);
  // A readable number whose whole part does not fit the integer is refused as well.
  EXPECT_FALSE(parseNumberCut("1e300"));
  EXPECT_FALSE(parseNumberCut("lots"));
}

TEST(TextRulesTest, JsonNumbersAreCutAndTextsReadAsWholeNumbers) {
  EXPECT_EQ(wholeNumberOf(nlohmann::json(4010)), 4010);
  EXPECT_EQ(wholeNumberOf(nlohmann::json(4010.9)), 4010);
  EXPECT_EQ(wholeNumberOf(nlohmann::json(" 4010 ")), 4010);
  EXPECT_FALSE(wholeNumberOf(nlohmann::json(true)));
  // A JSON text follows the strict rule, so even a zero fraction is refused, though the JSON
  // number 4010.9 is cut.
  EXPECT_FALSE(wholeNumberOf(nlohmann::json("4010.0")));
  // This is the largest unsigned 64-bit value, beyond the signed range; a plain cast would turn it
  // into -1.
  EXPECT_FALSE(wholeNumberOf(nlohmann::json::parse("18446744073709551615")));
}

TEST(TextRulesTest, FarFutureTimesKeepTheirInstantAndGetTheZonesOffset) {
  const auto expiry = localTimeFromEpochSeconds(92'233'720'368);
  ASSERT_TRUE(expiry.isValid());
  EXPECT_EQ(expiry.toSecsSinceEpoch(), 92'233'720'368);
  // The expected offset is asked of the machine's own zone for that moment, so the test holds in
  // any zone.
  EXPECT_EQ(expiry.offsetFromUtc(), QTimeZone::systemTimeZone().offsetFromUtc(expiry));
  EXPECT_EQ(expiry.toUTC().date(), QDate(4892, 10, 7));
}

TEST(TextRulesTest, TimesBeyondYear9999AreHeldAtItsEnd) {
  const auto held = localTimeFromEpochSeconds(1'099'511'627'776'001);
  ASSERT_TRUE(held.isValid());
  EXPECT_EQ(held.toUTC(), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
}

}  // namespace
}  // namespace vesk::profiles
