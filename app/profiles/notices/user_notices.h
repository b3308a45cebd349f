#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "async/stream.h"
#include "providers/providers_fwd.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::profiles {

// How a flow of this layer wants the user told: a success toast (3 s), an error notice (5 s) or
// the failure dialog.
VESK_ENUM(UserNoticeKind, successToast, errorNotice, failureDialog)

// A request to tell the user something, in words already translated and with the keys they came
// from. The screens decide how it looks.
struct UserNotice {
  UserNoticeKind kind = UserNoticeKind::successToast;
  // The key of the toast's or notice's text, or of the dialog's title.
  std::string key;
  std::string text;
  // The dialog's body and the key of its first line (the failure's title).
  std::optional<std::string> bodyKey;
  std::optional<std::string> body;

  bool operator==(const UserNotice&) const = default;
  static constexpr std::string_view kRecordName = "UserNotice";
  static constexpr auto kFields = std::tuple{foundation::field("kind", &UserNotice::kind),
                                             foundation::field("key", &UserNotice::key),
                                             foundation::field("text", &UserNotice::text),
                                             foundation::field("bodyKey", &UserNotice::bodyKey),
                                             foundation::field("body", &UserNotice::body)};
};

// Where the flows of this layer put their notices; the root view shows them.
class UserNotices {
 public:
  void publish(const UserNotice& notice) { controller_.add(notice); }
  foundation::Stream<UserNotice> notices() const { return controller_.stream(); }

 private:
  foundation::StreamController<UserNotice> controller_;
};

extern foundation::Provider<std::shared_ptr<UserNotices>> userNoticesProvider;

}  // namespace vesk::profiles
