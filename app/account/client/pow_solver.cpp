#include "account/client/pow_solver.h"

#include <array>
#include <bit>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <QCoreApplication>
#include <QMetaObject>

#include "async/wait_list.h"

namespace vesk::account {
namespace {

// The stop request is looked at once per this many candidates (well under a millisecond).
constexpr std::uint64_t kStopCheckInterval = 1024;

// SHA-256 of challenge + ":" + a nonce, from the state after the fixed prefix, so each candidate
// hashes only its own digits.
class PowHasher {
 public:
  explicit PowHasher(std::string_view challenge)
      : prefix_(EVP_MD_CTX_new()), work_(EVP_MD_CTX_new()) {
    if (!prefix_ || !work_ || EVP_DigestInit_ex2(prefix_.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(prefix_.get(), challenge.data(), challenge.size()) != 1 ||
        EVP_DigestUpdate(prefix_.get(), ":", 1) != 1)
      throw std::runtime_error("SHA-256 could not be set up");
  }

  std::array<std::uint8_t, 32> hash(std::uint64_t nonce) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, nonce).ptr;
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_MD_CTX_copy_ex(work_.get(), prefix_.get()) != 1 ||
        EVP_DigestUpdate(work_.get(), digits, static_cast<std::size_t>(end - digits)) != 1 ||
        EVP_DigestFinal_ex(work_.get(), digest.data(), &length) != 1)
      throw std::runtime_error("SHA-256 failed");
    return digest;
  }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> prefix_;
  std::unique_ptr<EVP_MD_CTX, Free> work_;
};

// What the worker hands back to the waiting coroutine on the UI thread.
struct Solve {
  std::optional<std::uint64_t> nonce;
  std::exception_ptr error;
  bool finished = false;
  foundation::WaitList waiters;
};

}  // namespace

int countLeadingZeroBits(std::span<const std::uint8_t> bytes) {
  int count = 0;
  for (const auto byte : bytes) {
    if (byte != 0) return count + std::countl_zero(byte);
    count += 8;
  }
  return count;
}

std::optional<std::uint64_t> searchPowNonce(std::string_view challenge, int difficulty,
                                            std::stop_token stop) {
  PowHasher hasher(challenge);
  for (std::uint64_t nonce = 0;; ++nonce) {
    if (nonce % kStopCheckInterval == 0 && stop.stop_requested()) return std::nullopt;
    if (countLeadingZeroBits(hasher.hash(nonce)) >= difficulty) return nonce;
  }
}

QCoro::Task<std::expected<std::string, PowFailure>> solvePowChallenge(
    std::string challenge, int difficulty, foundation::CancelToken cancel) {
  if (difficulty > kHardestPowDifficulty) co_return std::unexpected(PowFailure::tooDifficult);
  if (cancel.isCancelled()) co_return std::unexpected(PowFailure::cancelled);

  // Only this frame owns the state: should the frame go first, a late answer of the worker finds
  // nothing to wake.
  auto solve = std::make_shared<Solve>();
  std::weak_ptr<Solve> answerTo = solve;
  // Destroyed first, so the worker is stopped and joined before the frame goes.
  std::jthread worker([answerTo, challenge, difficulty](std::stop_token stop) {
    std::optional<std::uint64_t> nonce;
    std::exception_ptr error;
    try {
      nonce = searchPowNonce(challenge, difficulty, stop);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answerTo, nonce, error] {
          const auto solve = answerTo.lock();
          if (!solve) return;
          solve->nonce = nonce;
          solve->error = error;
          solve->finished = true;
          solve->waiters.wakeAll();
        },
        Qt::QueuedConnection);
  });
  auto stopOnCancel = cancel.whenCancelled([&worker] { worker.request_stop(); });
  while (!solve->finished) co_await solve->waiters.wait();
  if (solve->error) std::rethrow_exception(solve->error);
  if (!solve->nonce) co_return std::unexpected(PowFailure::cancelled);
  co_return std::to_string(*solve->nonce);
}

}  // namespace vesk::account
