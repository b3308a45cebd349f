// Prints the proof-of-work solver's speed on one core, in hashes per second, beside the raw
// SHA-256 of the same texts through OpenSSL's one-shot digest in the same run (the floor), and what
// that speed means for the gate's difficulties.

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <openssl/evp.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTimer>

#include "account/client/pow_solver.h"

namespace {

using namespace vesk::account;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kChallenges = 200;
constexpr int kDifficulty = 16;

std::string challengeText(int i) { return "bench-challenge-" + std::to_string(i) + "-3f9a1c7e"; }

struct Run {
  std::uint64_t hashes = 0;
  double seconds = 0;
  double rate() const { return static_cast<double>(hashes) / seconds; }
};

// The solver as the gate runs it, on the calling thread: every candidate up to each answer.
Run solverRun(std::uint64_t& checksum) {
  Run run;
  const auto start = Clock::now();
  for (int i = 0; i < kChallenges; ++i) {
    const auto nonce = searchPowNonce(challengeText(i), kDifficulty);
    checksum += *nonce;
    run.hashes += *nonce + 1;
  }
  run.seconds = secondsSince(start);
  return run;
}

// The same texts hashed one by one with EVP_Digest, without any of the solver's work around it.
Run rawRun(std::uint64_t hashes, std::uint64_t& checksum) {
  Run run;
  run.hashes = hashes;
  const std::string prefix = challengeText(0) + ":";
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  const auto start = Clock::now();
  for (std::uint64_t n = 0; n < hashes; ++n) {
    const std::string text = prefix + std::to_string(n);
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    checksum += digest[0];
  }
  run.seconds = secondsSince(start);
  return run;
}

QCoro::Task<void> workerRun(double rate) {
  // Through the worker thread and back to the event loop, as a gated request solves.
  constexpr int kWorkerDifficulty = 20;
  constexpr int kSolves = 8;
  std::uint64_t hashes = 0;
  const auto start = Clock::now();
  for (int i = 0; i < kSolves; ++i) {
    const auto nonce = co_await solvePowChallenge(challengeText(1000 + i), kWorkerDifficulty);
    hashes += std::stoull(*nonce) + 1;
  }
  const double seconds = secondsSince(start);
  std::printf("%-44s %12.0f hashes/s  (%d solves of %d bits, %.2f s; %.2fx the solver alone)\n",
              "solver on its worker, awaited on the loop", hashes / seconds, kSolves,
              kWorkerDifficulty, seconds, (hashes / seconds) / rate);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("proof-of-work bench: %d challenges of %d bits, one core\n", kChallenges,
              kDifficulty);
  std::uint64_t checksum = 0;
  solverRun(checksum);  // warm-up
  const Run solver = solverRun(checksum);
  const Run raw = rawRun(solver.hashes, checksum);
  std::printf("%-44s %12.0f hashes/s  (%llu hashes, %.2f s)\n", "solver (searchPowNonce)",
              solver.rate(), static_cast<unsigned long long>(solver.hashes), solver.seconds);
  std::printf("%-44s %12.0f hashes/s  (floor: one-shot EVP_Digest of the same texts)\n",
              "raw SHA-256", raw.rate());
  std::printf("%-44s %12.2fx\n", "solver / floor", solver.rate() / raw.rate());
  for (const int bits : {16, 20, 24, 28, 32})
    std::printf("difficulty %2d: %10.3f s on average on one core\n", bits,
                std::ldexp(1.0, bits) / solver.rate());

  bool done = false;
  [&]() -> QCoro::Task<void> {
    co_await workerRun(solver.rate());
    done = true;
    QCoreApplication::quit();
  }();
  if (!done) app.exec();
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
  return 0;
}
