/*
 * Answers gRPC calls through two shared paths, one for single replies and one for streams. Both
 * check the token, take the next scenario step for the method and apply its delay, crash or
 * failure before a scripted reply or the engine gets its turn. A stream sends its scripted
 * messages first, then relays a subscription until that closes, the client leaves or the script
 * ends it. Scripted waits go through the hooks, so a sleeping handler does not hold up a stopping
 * server. The hello probe skips the token check and builds its own greeting.
 */
#include "core_services.h"

namespace vesk::standin_core {
namespace {

// Bounds how long an idle stream takes to notice that its client has gone.
constexpr auto kPoll = std::chrono::milliseconds(100);

grpc::Status shuttingDown() {
  return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the core is shutting down");
}

grpc::Status toStatus(const ScriptedStatus& scripted) {
  return grpc::Status(static_cast<grpc::StatusCode>(scripted.code), scripted.message);
}

// The scripted part of a call that comes before its answer: a delay, a crash, a failure.
std::optional<grpc::Status> prelude(const std::optional<ScenarioStep>& step,
                                    const ServiceHooks& hooks) {
  // No value tells the caller to go on to its answer. The order matters: a step with a 200 ms
  // delay and a status waits first and then fails, while one with both a shutdown and a status
  // never gets to the status.
  if (!step) return std::nullopt;
  if (step->delay.count() > 0 && !hooks.pause(step->delay)) return shuttingDown();
  if (step->shutdown) {
    hooks.crash();
    return shuttingDown();
  }
  if (step->status) return toStatus(*step->status);
  return std::nullopt;
}

// Compares without an early exit, so the time taken does not tell how much of a guess matched.
bool sameText(grpc::string_ref a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // XOR leaves a bit set where two bytes differ and OR keeps it, so one wrong byte anywhere makes
  // the result nonzero.
  for (std::size_t i = 0; i < b.size(); ++i) difference |= a.data()[i] ^ b[i];
  return difference == 0;
}

}  // namespace

CoreService::CoreService(CoreEngine& engine, CoreLog& log, std::shared_ptr<Scenario> scenario,
                         std::string token, ServiceHooks hooks)
    : engine_(engine),
      log_(log),
      refusals_(log),
      scenario_(std::move(scenario)),
      expectedAuthorization_("Bearer " + token),
      hooks_(std::move(hooks)) {}

bool CoreService::authorized(const grpc::ServerContext& context) const {
  // The key may occur more than once, and one matching value is enough. Without the header the
  // range is empty and the call is refused.
  const auto [first, last] = context.client_metadata().equal_range("authorization");
  for (auto it = first; it != last; ++it) {
    // The token is all that keeps other local processes off the core.
    if (sameText(it->second, expectedAuthorization_)) return true;
  }
  return false;
}

template <class Response, class Work>
grpc::Status CoreService::unary(grpc::ServerContext* context, const char* method,
                                Response* response, Work&& work) {
  if (!authorized(*context)) {
    refusals_.refused(method);
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing or wrong token");
  }
  // Taken after the token check, so a refused call does not use up a scripted step.
  const auto step = scenario_->next(method);
  if (auto failed = prelude(step, hooks_)) return *failed;
  if (step && step->answer) {
    // A scripted answer stands in for the work, so the engine is not touched and its state does
    // not change.
    response->CopyFrom(*step->answer);
    return grpc::Status::OK;
  }
  *response = work();
  return grpc::Status::OK;
}

// Open returns the subscription, or null when there is nothing to follow. Keep filters live items;
// scripted messages are sent without asking it.
template <class Message, class Open, class Keep>
grpc::Status CoreService::stream(grpc::ServerContext* context, const char* method,
                                 grpc::ServerWriter<Message>* writer, Open&& open, Keep&& keep) {
  if (!authorized(*context)) {
    refusals_.refused(method);
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing or wrong token");
  }
  const auto step = scenario_->next(method);
  if (auto failed = prelude(step, hooks_)) return *failed;
  // Subscribed before anything is sent, so no change is missed.
  auto live = open();
  if (step) {
    for (std::size_t i = 0; i < step->messages.size(); ++i) {
      // The interval lies between messages, not before the first: three messages 50 ms apart need
      // two pauses, 100 ms in all.
      if (i > 0 && step->interval.count() > 0 && !hooks_.pause(step->interval))
        return shuttingDown();
      // The cast does no check at run time, so the step must hold messages of this method's stream
      // type.
      if (!writer->Write(static_cast<const Message&>(*step->messages[i])))
        return grpc::Status::CANCELLED;
    }
  }
  // Without a step, or with a live end, the stream follows its subscription until that closes. Any
  // other end cuts it off after the number of live items in pass.
  const bool scriptedEnd = step && step->end != ScenarioStep::End::live;
  int passed = 0;
  // With a scripted end and pass 2, the loop stops after two delivered items; with pass 0 it does
  // not run. A null subscription skips it too, so an unscripted call then ends with OK at once.
  while (live && (!scriptedEnd || passed < step->pass)) {
    typename Channel<Message>::Item item;
    const auto wait = live->next(kPoll, item);
    // Looked at after timeouts as well, since a stream with nothing to write would not otherwise
    // learn that the client left.
    if (context->IsCancelled()) return grpc::Status::CANCELLED;
    if (wait == Channel<Message>::Wait::closed) {
      // The runtime sets its stopping flag before it closes the subscriptions, so this tells a
      // server going down from a core that merely stopped. The latter is a normal end, or moves on
      // to the scripted one.
      if (hooks_.stopping()) return shuttingDown();
      if (!scriptedEnd) return grpc::Status::OK;
      break;
    }
    // The timeout is tested first because there is no item to dereference then. Items that keep
    // turns down do not count towards pass.
    if (wait == Channel<Message>::Wait::timeout || !keep(*item)) continue;
    if (!writer->Write(*item)) return grpc::Status::CANCELLED;
    ++passed;
  }
  if (!scriptedEnd) return grpc::Status::OK;
  switch (step->end) {
    case ScenarioStep::End::fail:
      return toStatus(step->endStatus);
    case ScenarioStep::End::hold:
      // Holds the call open in silence. The pause wakes early only for a stopping server, not for
      // a cancelled call, hence the short slices.
      while (!context->IsCancelled()) {
        if (!hooks_.pause(kPoll)) return shuttingDown();
      }
      return grpc::Status::CANCELLED;
    default:
      return grpc::Status::OK;
  }
}

grpc::Status CoreService::Start(grpc::ServerContext* context, const ncore::StartRequest* request,
                                ncore::CoreInfoResponse* response) {
  // The lambda runs inside unary, before it returns, so capturing the request by reference is fine
  // here and in the calls below.
  return unary(context, "Start", response, [&] { return engine_.start(*request); });
}

grpc::Status CoreService::Stop(grpc::ServerContext* context, const ncommon::Empty*,
                               ncore::CoreInfoResponse* response) {
  return unary(context, "Stop", response, [&] { return engine_.stop(); });
}

grpc::Status CoreService::Restart(grpc::ServerContext* context, const ncore::StartRequest* request,
                                  ncore::CoreInfoResponse* response) {
  return unary(context, "Restart", response, [&] { return engine_.restart(*request); });
}

grpc::Status CoreService::ChangeNimbrelSettings(grpc::ServerContext* context,
                                                const ncore::ChangeNimbrelSettingsRequest* request,
                                                ncore::CoreInfoResponse* response) {
  return unary(context, "ChangeNimbrelSettings", response,
               [&] { return engine_.changeSettings(request->nimbrelsettingsjson()); });
}

grpc::Status CoreService::UrlTest(grpc::ServerContext* context,
                                  const ncore::UrlTestRequest* request,
                                  ncommon::Response* response) {
  return unary(context, "UrlTest", response, [&] { return engine_.urlTest(request->tag()); });
}

grpc::Status CoreService::SelectOutbound(grpc::ServerContext* context,
                                         const ncore::SelectOutboundRequest* request,
                                         ncommon::Response* response) {
  return unary(context, "SelectOutbound", response,
               [&] { return engine_.selectOutbound(request->grouptag(), request->outboundtag()); });
}

grpc::Status CoreService::Parse(grpc::ServerContext* context, const ncore::ParseRequest* request,
                                ncore::ParseResponse* response) {
  return unary(context, "Parse", response, [&] { return engine_.parse(*request); });
}

grpc::Status CoreService::CoreInfoListener(grpc::ServerContext* context, const ncommon::Empty*,
                                           grpc::ServerWriter<ncore::CoreInfoResponse>* writer) {
  return stream(
      context, "CoreInfoListener", writer, [&] { return engine_.watchStatus(); },
      [](const auto&) { return true; });
}

grpc::Status CoreService::LogListener(grpc::ServerContext* context,
                                      const ncore::LogRequest* request,
                                      grpc::ServerWriter<ncore::LogMessage>* writer) {
  // This threshold belongs to the one listener and is independent of the file's: debug lines can
  // arrive here while the file starts at INFO.
  const auto lowest = request->level();
  return stream(
      context, "LogListener", writer, [&] { return log_.channel().subscribe(); },
      [lowest](const ncore::LogMessage& line) { return line.level() >= lowest; });
}

grpc::Status CoreService::OutboundsInfo(grpc::ServerContext* context, const ncommon::Empty*,
                                        grpc::ServerWriter<ncore::OutboundGroupList>* writer) {
  // While the core is not started there is no subscription, so an unscripted call ends with OK and
  // no items.
  return stream(
      context, "OutboundsInfo", writer, [&] { return engine_.watchGroups(false); },
      [](const auto&) { return true; });
}

grpc::Status CoreService::MainOutboundsInfo(grpc::ServerContext* context, const ncommon::Empty*,
                                            grpc::ServerWriter<ncore::OutboundGroupList>* writer) {
  return stream(
      context, "MainOutboundsInfo", writer, [&] { return engine_.watchGroups(true); },
      [](const auto&) { return true; });
}

grpc::Status CoreService::GetSystemInfoStream(grpc::ServerContext* context, const ncommon::Empty*,
                                              grpc::ServerWriter<ncore::SystemInfo>* writer) {
  return stream(
      context, "GetSystemInfoStream", writer, [&] { return engine_.watchStats(); },
      [](const auto&) { return true; });
}

HelloService::HelloService(std::shared_ptr<Scenario> scenario, ServiceHooks hooks)
    : scenario_(std::move(scenario)), hooks_(std::move(hooks)) {}

grpc::Status HelloService::SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                                    hello::HelloResponse* response) {
  // The probe can be scripted too, so a delay, failure or crash may be set for it under this name.
  const auto step = scenario_->next("SayHello");
  if (auto failed = prelude(step, hooks_)) return *failed;
  if (step && step->answer) {
    response->CopyFrom(*step->answer);
    return grpc::Status::OK;
  }
  response->set_message("Hello " + request->name());
  return grpc::Status::OK;
}

}  // namespace vesk::standin_core
