#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "account/client/auth_api_exception.h"
#include "account/readers/iso_time.h"
#include "event_loop.h"

namespace vesk::account::test {

// A UTC time by its calendar parts.
inline UtcTime utcAt(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                     int second = 0, int micros = 0) {
  using namespace std::chrono;
  return UtcTime(sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(day)))) +
         hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
}

// Runs a request of the account client and gives the AuthApiException it failed with.
template <class Run>
AuthApiException failureOf(Run run) {
  try {
    vesk::testing::await(run());
  } catch (const AuthApiException& failure) {
    return failure;
  }
  ADD_FAILURE() << "the request did not fail with AuthApiException";
  return AuthApiException(-1, std::nullopt, "");
}

}  // namespace vesk::account::test
