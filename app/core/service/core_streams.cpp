/*
 * Keeps the core's streams by name in subscriptions_ and turns their errors and the core's log
 * messages into app log lines. openNamed reserves a name and makes a shared entry, holdNamed
 * stores the opened subscription in it, and endNamed releases both; comparing entries tells a late
 * end of an old stream from a newer stream under the same name. listenNamed and listenCoreLogs
 * hand their streams to followNamed. The last core messages stay in logBuffer_, which goes to
 * logsSubject_ whenever a message arrives.
 */
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/service/core_service.h"

namespace vesk::core {

using foundation::Stream;
using foundation::Unit;

namespace {

// Counts messages, not lines or bytes.
constexpr std::size_t kLogBufferSize = 300;

foundation::LogLevel appLevelOf(ncore::CoreLogLevel level) {
  switch (level) {
    case ncore::DEBUG:
      return foundation::LogLevel::debug;
    case ncore::WARNING:
      return foundation::LogLevel::warning;
    case ncore::ERROR:
    case ncore::FATAL:
      return foundation::LogLevel::error;
    // TRACE has no case of its own, so the messages that listenCoreLogs asks for at that level are
    // logged as info.
    default:
      return foundation::LogLevel::info;
  }
}

}  // namespace

// The order of the checks decides: an unavailable core is debug for a "bg" stream but error for
// another name. Only an error with the unknown code gets as far as the text search, and an
// exception that is no gRPC error is an error at once.
CoreStreamErrorLevel streamErrorLevel(const std::string& name, const std::exception_ptr& error) {
  const auto* grpc = asGrpcError(error);
  if (grpc == nullptr) return CoreStreamErrorLevel::error;
  if (name.starts_with("bg") && grpc->code() == kGrpcUnavailable)
    return CoreStreamErrorLevel::debug;
  if (grpc->code() != kGrpcUnknown) return CoreStreamErrorLevel::error;
  if (grpc->message().find("HTTP/2 error") != std::string::npos)
    return CoreStreamErrorLevel::warning;
  return CoreStreamErrorLevel::error;
}

void CoreService::logStreamError(const std::string& name, const std::exception_ptr& error) const {
  switch (streamErrorLevel(name, error)) {
    case CoreStreamErrorLevel::debug:
      logger_.debug(name + ": background core is not started yet");
      break;
    case CoreStreamErrorLevel::warning:
      logger_.warning(
          name +
              ": the connection to the core was reset; the stream reopens when the core next "
              "starts",
          foundation::errorText(error));
      break;
    case CoreStreamErrorLevel::error:
      logger_.error("Stream error in " + name + ": " + foundation::errorText(error));
      break;
  }
}

void CoreService::listenNamed(const std::string& name,
                              const std::function<Stream<Unit>()>& openStream,
                              std::function<void(std::exception_ptr)> onError) {
  foundation::StreamFollower<CoreService, Unit> follower;
  // Without a callback the follower's own error handler stays unset.
  if (onError)
    follower.onError = [onError = std::move(onError)](CoreService&, std::exception_ptr error) {
      onError(std::move(error));
    };
  followNamed(name, openStream(), std::move(follower));
}

std::shared_ptr<CoreService::NamedStream> CoreService::openNamed(const std::string& name) {
  if (subscriptions_.contains(name)) cancelNamed(name);
  // The null entry marks the name as taken while its stream is being opened: contains() is already
  // true, and endNamed takes null for a stream that has no subscription yet.
  subscriptions_[name] = nullptr;
  return std::make_shared<NamedStream>();
}

void CoreService::holdNamed(const std::string& name, const std::shared_ptr<NamedStream>& entry,
                            foundation::Subscription subscription) {
  // The stream may end before its subscription is handed over. endNamed has then set the flag and
  // freed the name, so storing the entry now would leave a dead stream under it.
  if (entry->ended) {
    // It ended while being opened: nothing stays open under the name.
    subscription.cancel();
    return;
  }
  entry->subscription = std::move(subscription);
  subscriptions_[name] = entry;
}

void CoreService::endNamed(const std::string& name, const std::weak_ptr<NamedStream>& entry,
                           bool cancel) {
  auto live = entry.lock();
  if (live) live->ended = true;
  // The name may hold a newer stream by now, or nothing yet while this one is being opened.
  auto found = subscriptions_.find(name);
  // Removes the name only when it holds this very entry or the placeholder. If stream A was
  // replaced by B, A's late end finds B here and leaves it alone.
  if (found == subscriptions_.end() || (found->second != nullptr && found->second != live)) return;
  // The name is freed before the cancel, so code run by the cancel finds it gone; `live` keeps the
  // entry alive after the map drops its own reference.
  subscriptions_.erase(found);
  if (cancel && live) live->subscription.cancel();
}

// Takes a prefix, not an exact name: "fg" also cancels "fgLogListener". The names are collected
// first and looked up again one by one, because a cancel may change the map and would break an
// iteration over it.
void CoreService::cancelNamed(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& [held, entry] : subscriptions_)
    if (held.starts_with(name)) names.push_back(held);
  for (const auto& held : names) {
    auto found = subscriptions_.find(held);
    if (found == subscriptions_.end()) continue;
    // Moved out before the erase, so the entry outlives its place in the map until it is
    // cancelled. A placeholder is null and is only removed.
    auto entry = std::move(found->second);
    subscriptions_.erase(found);
    if (entry) entry->subscription.cancel();
  }
}

void CoreService::listenCoreLogs(const std::string& prefix, std::shared_ptr<CoreClient> client) {
  ncore::LogRequest request;
  request.set_level(ncore::TRACE);
  followNamed<ncore::LogMessage>(prefix + "LogListener", client->logListener(request),
                                 {.onData = &CoreService::keepCoreLog});
}

void CoreService::keepCoreLog(const ncore::LogMessage& message) {
  logBuffer_.push_back(message);
  // Drops the oldest messages: with 301 held, the first one goes.
  if (logBuffer_.size() > kLogBufferSize)
    logBuffer_.erase(
        logBuffer_.begin(),
        logBuffer_.begin() + static_cast<std::ptrdiff_t>(logBuffer_.size() - kLogBufferSize));
  // Sends the whole trimmed buffer, not just the new message, so a listener gets at most 300
  // messages at a time.
  logsSubject_.add(logBuffer_);

  const auto level = appLevelOf(message.level());
  const std::string& text = message.message();
  std::size_t from = 0;
  // Logs one entry for each line, all at the message's level: "a\nb" gives two entries. A text
  // that ends in a newline gives a last empty entry, and an empty text gives one.
  while (true) {
    const auto newline = text.find('\n', from);
    logger_.log(level, text.substr(from, newline == std::string::npos ? std::string::npos
                                                                      : newline - from));
    if (newline == std::string::npos) break;
    from = newline + 1;
  }
}

void CoreService::reopenCoreLogStream() {
  // A placeholder counts as an open stream too, so a call made while the log stream is being
  // opened does not start a second one.
  if (!clientHolder_.hasBackgroundCore() || !clientHolder_.slotsShareClient() ||
      subscriptions_.contains("fgLogListener"))
    return;
  logger_.info("reopening the core log stream");
  listenCoreLogs("fg", clientHolder_.foreground());
}

}  // namespace vesk::core
