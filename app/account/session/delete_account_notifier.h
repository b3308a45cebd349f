#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "account/session/delete_account_state.h"
#include "http/cancel_token.h"
#include "providers/providers.h"

namespace vesk::account {

// Deletes the account with the account service (the password and the stored session through the
// proof-of-work gate) and, once the service has done so, logs the device out. Nothing is deleted
// locally unless the service confirmed the deletion. Never throws; the password and the session
// token never reach a log line.
class DeleteAccountNotifier : public foundation::Notifier<DeleteAccountState> {
 public:
  DeleteAccountState build() override;

  // One attempt; ignored while one runs. Completes when the state is final and, after a
  // success, when the logout has ended (its failure is left in the logout's state).
  QCoro::Task<void> deleteAccount(std::string password);

 private:
  QCoro::Task<DeleteAccountState> requestDeletion(std::string password);

  foundation::CancelToken cancel_;
};

// Lives while the delete-account screen watches it.
extern foundation::NotifierProvider<DeleteAccountNotifier> deleteAccountNotifierProvider;

}  // namespace vesk::account
