/*
 * Describes the outcome of decoding a link as a variant of three plain structs: an address, a
 * refusal with its reason, or a version that cannot be read. Each struct also carries its record
 * name, variant name and field list as constants; the record name is the same in all three, which
 * makes them variants of one record.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::profiles {

// Why an import link or a cryptolink was refused; prints as "VeskLinkRejection.<member>".
VESK_ENUM(VeskLinkRejection, notAVeskLink, empty, keyUnavailable, tooShort, badBase64, authFailed,
          notUtf8, notHttps)

// The https subscription address a link carries.
struct VeskLinkDecoded {
  // decodeCryptolink fills this only after the UTF-8 and https checks. As the first alternative,
  // this struct with an empty url is also what a default-constructed VeskLinkDecodeResult holds.
  std::string url;

  bool operator==(const VeskLinkDecoded&) const = default;
  static constexpr std::string_view kRecordName = "VeskLinkDecodeResult";
  static constexpr std::string_view kVariantName = "decoded";
  static constexpr auto kFields =
      std::tuple{foundation::field("url", &VeskLinkDecoded::url, foundation::TextMask::address)};
};

struct VeskLinkRejected {
  VeskLinkRejection reason = VeskLinkRejection::notAVeskLink;

  bool operator==(const VeskLinkRejected&) const = default;
  static constexpr std::string_view kRecordName = "VeskLinkDecodeResult";
  static constexpr std::string_view kVariantName = "rejected";
  static constexpr auto kFields =
      std::tuple{foundation::field("reason", &VeskLinkRejected::reason)};
};

// A well-formed payload whose version byte this app cannot read.
struct VeskLinkUnsupportedVersion {
  // Set from one unsigned byte, so decodeCryptolink gives 0 to 255 except kCryptolinkVersion.
  int version = 0;

  bool operator==(const VeskLinkUnsupportedVersion&) const = default;
  static constexpr std::string_view kRecordName = "VeskLinkDecodeResult";
  static constexpr std::string_view kVariantName = "unsupportedVersion";
  static constexpr auto kFields =
      std::tuple{foundation::field("version", &VeskLinkUnsupportedVersion::version)};
};

using VeskLinkDecodeResult =
    std::variant<VeskLinkDecoded, VeskLinkRejected, VeskLinkUnsupportedVersion>;

}  // namespace vesk::profiles
