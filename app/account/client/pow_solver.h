#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "http/cancel_token.h"
#include "records/enum_names.h"

namespace vesk::account {

// The hardest challenge the solver takes on: 2^32 hashes on average, minutes on one core. A
// harder one would keep a worker busy for hours (or for ever, above 256).
inline constexpr int kHardestPowDifficulty = 32;

VESK_ENUM(PowFailure, tooDifficult, cancelled)

// The leading zero bits of a byte sequence, most significant bit of the first byte first.
int countLeadingZeroBits(std::span<const std::uint8_t> bytes);

// The smallest n whose SHA-256 of challenge + ":" + n (in decimal) has at least `difficulty`
// leading zero bits. Runs on the calling thread; none once `stop` is requested.
std::optional<std::uint64_t> searchPowNonce(std::string_view challenge, int difficulty,
                                            std::stop_token stop = {});

// The nonce text of a challenge, searched on a worker thread of its own while the caller waits on
// the event loop. Cancelling the token stops the worker (a task that is merely dropped runs on).
QCoro::Task<std::expected<std::string, PowFailure>> solvePowChallenge(
    std::string challenge, int difficulty, foundation::CancelToken cancel = {});

}  // namespace vesk::account
