#pragma once

#include <array>
#include <string_view>

#include "profiles/fetch/answer_headers.h"
#include "profiles/model/header_map.h"

namespace vesk::profiles {

// The subscription headers kept with a profile, in the order the filter lists them.
inline constexpr std::array<std::string_view, 15> kPopulatedHeaderNames{
    "profile-title",
    "content-disposition",
    "subscription-userinfo",
    "profile-update-interval",
    "support-url",
    "profile-web-page-url",
    "enable-fragment",
    "subscription-refill-date",
    "subscription-billing-period",
    "subscription-payment-provider",
    "subscription-manage-url",
    "subscription-hub-tier",
    "subscription-hub-tier-until",
    "subscription-auto-renew",
    "subscription-account-id"};

// Headers written as comment lines at the top of a body ("#profile-title: Home" or
// "//profile-title: Home"), from its first 10 lines; a base64 body is decoded first. Names are
// lower-cased; a later line of the same name replaces the earlier value.
HeaderMap readBodyHeaders(std::string_view content);

// The answer's headers (a repeated header as the list of its values), then the body's headers the
// answer lacks, filtered to kPopulatedHeaderNames with a value whose text form is not empty. The
// answer's order is kept.
HeaderMap populateHeaders(std::string_view content, const AnswerHeaders& headers);

// The text of a kept header that was sent once; none for a missing or repeated one.
std::optional<std::string> singleHeaderText(const std::optional<HeaderMap>& headers,
                                            std::string_view name);

}  // namespace vesk::profiles
