/*
 * Converts between a profile_entries row and a ProfileEntity, both ways. Reading decodes the
 * header and user override texts first, then builds the variant the row's type names; an override
 * passes through the upgrade step before its fields are read. Writing fills the shared columns for
 * both variants and the remote columns for a remote profile alone. Input that cannot be read ends
 * in an exception, so no half-filled profile is returned.
 */
#include "profiles/model/profile_mapping.h"

#include <cmath>
#include <limits>
#include <utility>

#include "json/bounded_json.h"

namespace vesk::profiles {
namespace {

using foundation::ProfileEntriesCompanion;
using foundation::ProfileEntry;
using foundation::ProfileType;
using Json = nlohmann::ordered_json;

// The value of `key`, or null when the object has none; a JSON null counts as none.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  // Points into `object`, so it holds only while that object lives and is not changed.
  return &*found;
}

// Callers use the value right after this call as if its kind were proved, which holds because this
// always throws. The text names the key and the expected kind, not the value found.
[[noreturn]] void wrongKind(const char* key, const char* expected) {
  throw ProfileMappingError(std::string("user override [") + key + "] is not " + expected);
}

// A missing or null key gives none, and any other kind throws: "12" is read, the number 12 is
// refused.
std::optional<std::string> optionalText(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongKind(key, "a text");
  return value->get<std::string>();
}

// Accepts true and false alone; 0, 1 and "true" are refused rather than converted.
std::optional<bool> optionalBool(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) wrongKind(key, "a boolean");
  return value->get<bool>();
}

// A JSON number as an integer, any fraction dropped.
std::optional<std::int64_t> optionalWholeNumber(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) return std::nullopt;
  // Integers are taken directly, since a detour through double would lose digits above 2^53.
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (!value->is_number_float()) wrongKind(key, "a number");
  // Rounds towards zero: 2.9 gives 2 and -2.9 gives -2.
  const double number = std::trunc(value->get<double>());
  // Outside this range the conversion would be undefined.
  if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18)
    wrongKind(key, "a number in range");
  // Cannot overflow: 9.2e18 lies below the int64 limit of about 9.223e18.
  return static_cast<std::int64_t>(number);
}

// No text stays none, while the text "{}" gives a map without entries.
std::optional<HeaderMap> headersOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return HeaderMap::fromJson(decodeJson(*text));
}

std::optional<UserOverride> userOverrideOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // The upgrade has to run first: it refuses a fractional version such as 1.5, which the field
  // reader alone would cut to 1.
  return userOverrideFromJson(upgradeUserOverrideJson(decodeJson(*text)));
}

std::optional<std::string> headersText(const std::optional<HeaderMap>& headers) {
  if (!headers) return std::nullopt;
  return headers->toJsonText();
}

std::optional<std::string> userOverrideText(const std::optional<UserOverride>& userOverride) {
  if (!userOverride) return std::nullopt;
  // dump() throws when the name is not valid UTF-8, so such an override fails the write instead of
  // being stored damaged.
  return userOverrideToJson(*userOverride).dump();
}

}  // namespace

Json decodeJson(std::string_view text) {
  auto document = foundation::parseOrderedJson(text);
  if (!document) throw ProfileMappingError("stored JSON text cannot be read: " + document.error());
  // The move takes the document out of its holder; returning *document as it stands would copy the
  // whole tree.
  return std::move(*document);
}

ProfileEntity profileFromEntry(const ProfileEntry& entry) {
  // Both texts are decoded before the type is looked at, so a bad one fails the read for either
  // variant.
  auto populatedHeaders = headersOf(entry.populatedHeaders);
  auto userOverride = userOverrideOf(entry.userOverride);
  if (entry.type == ProfileType::local) {
    // The address, traffic and token columns are not looked at for a local row; whatever they hold
    // is left out.
    return LocalProfile{.id = entry.id,
                        .active = entry.active,
                        .name = entry.name,
                        .lastUpdate = entry.lastUpdate,
                        .populatedHeaders = std::move(populatedHeaders),
                        .profileOverride = entry.profileOverride,
                        .userOverride = std::move(userOverride)};
  }
  // Must stand before *entry.url below, which is undefined on an empty optional.
  if (!entry.url) throw ProfileMappingError("remote profile [" + entry.id + "] has no url");
  std::optional<ProfileOptions> options;
  // Tests presence, not value: a stored interval of zero still gives a ProfileOptions.
  if (entry.updateInterval) options = ProfileOptions{.updateInterval = *entry.updateInterval};
  std::optional<SubscriptionInfo> subInfo;
  // All four or nothing. Presence counts, not value, so a total of 0 is accepted, while upload,
  // download and total without an expiry give no subInfo.
  if (entry.upload && entry.download && entry.total && entry.expire) {
    subInfo = SubscriptionInfo{.upload = *entry.upload,
                               .download = *entry.download,
                               .total = *entry.total,
                               .expire = *entry.expire,
                               .refillDate = entry.refillDate,
                               .webPageUrl = entry.webPageUrl,
                               .supportUrl = entry.supportUrl};
  }
  return RemoteProfile{.id = entry.id,
                       .active = entry.active,
                       .name = entry.name,
                       .url = *entry.url,
                       .lastUpdate = entry.lastUpdate,
                       .options = options,
                       .subInfo = std::move(subInfo),
                       .populatedHeaders = std::move(populatedHeaders),
                       .profileOverride = entry.profileOverride,
                       .userOverride = std::move(userOverride),
                       .sourceToken = entry.sourceToken,
                       .fallbackUrl = entry.fallbackUrl,
                       .fallbackSourceToken = entry.fallbackSourceToken};
}

ProfileEntriesCompanion profileToCompanion(const ProfileEntity& profile) {
  return std::visit(
      [](const auto& p) {
        // This lambda is compiled once for each variant, so a member named here must exist in
        // both.
        ProfileEntriesCompanion companion{
            .id = p.id,
            .active = p.active,
            .name = p.name,
            .lastUpdate = p.lastUpdate,
            .populatedHeaders = headersText(p.populatedHeaders),
            .profileOverride = p.profileOverride,
            .userOverride = userOverrideText(p.userOverride),
        };
        // Has to be "if constexpr": LocalProfile has no url or subInfo, and a plain "if" would not
        // compile for it.
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, LocalProfile>) {
          companion.type = ProfileType::local;
        } else {
          companion.type = ProfileType::remote;
          companion.url = std::optional<std::string>(p.url);
          // Assigned even when there are no options, so the column is written without a value; the
          // local branch leaves the remote columns unassigned instead.
          companion.updateInterval =
              p.options ? std::optional<foundation::Duration>(p.options->updateInterval)
                        : std::nullopt;
          // With subInfo the first four columns all get a value, and without it all seven are
          // emptied together. That matches the all-four test in profileFromEntry, so the row reads
          // back to the same state.
          const auto& info = p.subInfo;
          companion.upload = info ? std::optional<std::int64_t>(info->upload) : std::nullopt;
          companion.download = info ? std::optional<std::int64_t>(info->download) : std::nullopt;
          companion.total = info ? std::optional<std::int64_t>(info->total) : std::nullopt;
          companion.expire =
              info ? std::optional<foundation::DateTime>(info->expire) : std::nullopt;
          companion.refillDate = info ? info->refillDate : std::nullopt;
          companion.webPageUrl = info ? info->webPageUrl : std::nullopt;
          companion.supportUrl = info ? info->supportUrl : std::nullopt;
          companion.sourceToken = p.sourceToken;
          companion.fallbackUrl = p.fallbackUrl;
          companion.fallbackSourceToken = p.fallbackSourceToken;
        }
        return companion;
      },
      profile);
}

Json userOverrideToJson(const UserOverride& o) {
  // Both arms name Json to give the conditional one type. An absent value becomes null, and its
  // key stays in the object.
  const auto orNull = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  // The ordered JSON keeps insertion order, so the order of the assignments below is the key order
  // of the stored text.
  Json json = Json::object();
  json["version"] = o.version;
  json["name"] = orNull(o.name);
  json["isAutoUpdateDisable"] = o.isAutoUpdateDisable;
  json["updateInterval"] = orNull(o.updateInterval);
  json["enableWarp"] = orNull(o.enableWarp);
  json["enableFragment"] = orNull(o.enableFragment);
  return json;
}

// Works on its own copy and returns it. A stored version 3 and a missing version both come out as
// 1; the other keys are left as they are.
Json upgradeUserOverrideJson(Json stored) {
  if (!stored.is_object()) throw ProfileMappingError("user override is not a JSON object");
  const auto* version = member(stored, "version");
  if (version && !version->is_number_integer()) wrongKind("version", "an integer");
  // `version` points into `stored` and must not be used after this write, which may add a key and
  // move the entries.
  stored["version"] = 1;
  return stored;
}

UserOverride userOverrideFromJson(const Json& json) {
  // Checked here too because this can be called without the upgrade step, and on a non-object
  // every key would merely look absent.
  if (!json.is_object()) throw ProfileMappingError("user override is not a JSON object");
  UserOverride result;
  // Absent keys fall back to version 1 here and to false for isAutoUpdateDisable; the remaining
  // fields stay unset.
  result.version = optionalWholeNumber(json, "version").value_or(1);
  result.name = optionalText(json, "name");
  result.isAutoUpdateDisable = optionalBool(json, "isAutoUpdateDisable").value_or(false);
  result.updateInterval = optionalWholeNumber(json, "updateInterval");
  result.enableWarp = optionalBool(json, "enableWarp");
  result.enableFragment = optionalBool(json, "enableFragment");
  return result;
}

}  // namespace vesk::profiles
