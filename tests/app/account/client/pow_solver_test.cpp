/*
 * Checks the proof-of-work search by hashing its answers again with OpenSSL. A nonce qualifies
 * when the SHA-256 digest of challenge, colon and nonce starts with at least the asked number of
 * zero bits. searchPowNonce is called directly where the exact number matters; solvePowChallenge
 * is awaited on the event loop to show its text result, its limit of 32 bits and its cancellation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <QElapsedTimer>
#include <QTimer>

#include "account/client/pow_solver.h"
#include "event_loop.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using testing::await;

std::array<std::uint8_t, 32> sha256(const std::string& text) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

int zeroBitsOf(const std::string& challenge, std::uint64_t nonce) {
  // Nonce 7 of challenge "a" hashes the text "a:7". The count comes from countLeadingZeroBits
  // itself, so the checks made through this helper lean on the table test below.
  return countLeadingZeroBits(sha256(challenge + ":" + std::to_string(nonce)));
}

TEST(PowSolverTest, CountsLeadingZeroBitsFromTheFirstByte) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int expected;
  };
  // Counting goes on through zero bytes and stops at the first set bit: 0x00, 0x0F gives 8 + 4 =
  // 12, while 0x7F, 0x00 gives 1.
  const std::vector<Case> cases{
      {{}, 0},
      {{0x80}, 0},
      {{0x01}, 7},
      {{0x00, 0x0F}, 12},
      {{0x00, 0x00, 0x01}, 23},
      {{0x00, 0x00}, 16},
      {{0x7F, 0x00}, 1},
      {std::vector<std::uint8_t>(32, 0), 256},
  };
  for (const auto& c : cases) EXPECT_EQ(countLeadingZeroBits(c.bytes), c.expected);
}

TEST(PowSolverTest, FindsTheSmallestQualifyingNonce) {
  for (const int difficulty : {1, 4, 8, 12}) {
    const std::string challenge = "challenge-" + std::to_string(difficulty);
    const auto nonce = searchPowNonce(challenge, difficulty);
    ASSERT_TRUE(nonce);
    EXPECT_GE(zeroBitsOf(challenge, *nonce), difficulty);
    for (std::uint64_t smaller = 0; smaller < *nonce; ++smaller)
      ASSERT_LT(zeroBitsOf(challenge, smaller), difficulty) << smaller;
  }
}

TEST(PowSolverTest, DifficultyZeroOrLessGivesTheFirstCandidate) {
  for (const int difficulty : {0, -1, -1000}) {
    const auto nonce = await(solvePowChallenge("any", difficulty));
    ASSERT_TRUE(nonce);
    EXPECT_EQ(*nonce, "0");
  }
}

TEST(PowSolverTest, SolvesOnAWorkerWhileTheEventLoopRuns) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  const auto nonce = await(solvePowChallenge("event-loop", 18));
  ASSERT_TRUE(nonce);
  // The solver hands the nonce over as decimal text, so it is turned back into a number before
  // hashing.
  EXPECT_GE(zeroBitsOf("event-loop", std::stoull(*nonce)), 18);
  EXPECT_EQ(*nonce, std::to_string(*searchPowNonce("event-loop", 18)));
  // The loop went on while the worker searched (a search of 2^18 hashes takes tens of ms).
  EXPECT_GT(ticks, 1);
}

TEST(PowSolverTest, RefusesMoreThan32BitsAtOnce) {
  QElapsedTimer clock;
  clock.start();
  for (const int difficulty : {33, 64, 257, 100000}) {
    const auto nonce = await(solvePowChallenge("hard", difficulty));
    ASSERT_FALSE(nonce);
    EXPECT_EQ(nonce.error(), PowFailure::tooDifficult);
  }
  // One second covers all four refusals together, which leaves no room for a search.
  EXPECT_LT(clock.elapsed(), 1000);
}

TEST(PowSolverTest, CancellingStopsTheWorker) {
  foundation::CancelToken cancel;
  QTimer::singleShot(50ms, [&] { cancel.cancel(); });
  QElapsedTimer clock;
  clock.start();
  const auto nonce = await(solvePowChallenge("never-in-time", 32, cancel));
  ASSERT_FALSE(nonce);
  EXPECT_EQ(nonce.error(), PowFailure::cancelled);
  EXPECT_LT(clock.elapsed(), 2000);

  // A token cancelled before the call wins even at difficulty 1, which takes about two hashes to
  // solve.
  foundation::CancelToken already;
  already.cancel();
  const auto refused = await(solvePowChallenge("x", 1, already));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PowFailure::cancelled);
}

}  // namespace
}  // namespace vesk::account
