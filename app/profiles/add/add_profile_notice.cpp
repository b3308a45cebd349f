/*
 * Maps a state of the add to at most one notice. Loading is ruled out first, then success and
 * idle, then the failures with a text of their own; whatever is left becomes the failure dialog.
 */
#include "profiles/add/add_profile_notice.h"

#include "async/error_text.h"
#include "profiles/model/profile_failure.h"
#include "profiles/present/failure_presentation.h"
#include "providers/providers.h"

namespace vesk::profiles {
namespace {

UserNotice noticeOf(UserNoticeKind kind, const i18n::TextTree& texts, std::string_view key) {
  return UserNotice{.kind = kind, .key = std::string(key), .text = uiText(texts, key)};
}

// Gives nothing for an exception of another type, which then ends in the failure dialog.
std::optional<ProfileFailure> profileFailureIn(const std::exception_ptr& error) {
  if (const auto* thrown = foundation::exceptionAs<ProfileFailureException>(error))
    return thrown->failure();
  return std::nullopt;
}

}  // namespace

std::optional<UserNotice> addProfileNotice(
    const foundation::AsyncValue<std::optional<ProfileAdded>>& state, const i18n::TextTree& texts) {
  if (state.isLoading()) return std::nullopt;
  if (!state.hasError()) {
    // Two levels of optional: the outer one is empty when the state has no value, the inner one
    // when nothing has been added yet, as after the notifier's build.
    if (!state.valueOrNone() || !*state.valueOrNone()) return std::nullopt;
    return noticeOf(UserNoticeKind::successToast, texts, "pages.profiles.msg.save.success");
  }
  if (const auto failure = profileFailureIn(state.error())) {
    if (std::holds_alternative<ProfileInvalidUrl>(*failure))
      return noticeOf(UserNoticeKind::errorNotice, texts, "pages.profiles.msg.invalidUrl");
    if (std::holds_alternative<ProfileUnsupportedLinkVersion>(*failure))
      return noticeOf(UserNoticeKind::errorNotice, texts, "pages.profiles.msg.updateRequired");
    if (std::holds_alternative<ProfileAlreadyAuthenticated>(*failure))
      return noticeOf(UserNoticeKind::errorNotice, texts, "auth.alreadySignedIn");
    if (std::holds_alternative<ProfileCancelByUser>(*failure)) return std::nullopt;
  }
  // Reached by the remaining profile failures and by foreign exceptions alike. The dialog's
  // heading is fixed, and the presented failure fills its body: title "A" with message "b" gives
  // "A", a line break and "b"; without a message it is just "A".
  const auto presented = presentFailure(texts, state.error());
  auto dialog = noticeOf(UserNoticeKind::failureDialog, texts, "pages.profiles.msg.add.failure");
  dialog.bodyKey = presented.titleKey;
  dialog.body = presented.title + (presented.message ? "\n" + *presented.message : "");
  return dialog;
}

}  // namespace vesk::profiles
