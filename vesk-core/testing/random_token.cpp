/*
 * Draws a fixed-length alphanumeric token from a generator seeded anew on each call.
 */
#include "random_token.h"

#include <random>

namespace vesk::standin_core::testing {

std::string randomToken() {
  static constexpr char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both bounds are inclusive: 26 + 26 + 10 characters give indexes 0 to 61, leaving out the
  // terminating null.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string token;
  for (int i = 0; i < 100; ++i) token += alphabet[pick(random)];
  return token;
}

}  // namespace vesk::standin_core::testing
