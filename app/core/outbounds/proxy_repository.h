#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "async/unit.h"
#include "core/connection/proxy_failure.h"
#include "ncore.pb.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

class CoreService;

using ProxyResult = std::expected<foundation::Unit, ProxyFailure>;
template <class T>
using ProxyEither = std::expected<T, ProxyFailure>;

// A stream whose values are successes and whose error becomes one failure made by `mapError`.
template <class T>
foundation::Stream<ProxyEither<T>> mapStreamToEither(
    const foundation::Stream<T>& source, std::function<ProxyFailure(std::exception_ptr)> mapError) {
  return foundation::Stream<ProxyEither<T>>(
      [source, mapError](foundation::StreamHandlers<ProxyEither<T>> out) {
        auto onData = out.onData;
        return source.listen(
            [onData](const T& value) {
              if (onData) onData(ProxyEither<T>(value));
            },
            [onData, mapError](std::exception_ptr error) {
              if (onData) onData(ProxyEither<T>(std::unexpected(mapError(error))));
            },
            out.onDone);
      });
}

// The core's outbound groups as results with ProxyFailure: latency tests, selection and the group
// streams.
class ProxyRepository {
 public:
  explicit ProxyRepository(std::shared_ptr<CoreService> core) : core_(std::move(core)) {}

  QCoro::Task<ProxyResult> urlTest(std::string groupTag);
  QCoro::Task<ProxyResult> selectOutbound(std::string groupTag, std::string outboundTag);
  // The live group (every group's first), or none.
  foundation::Stream<ProxyEither<std::optional<ncore::OutboundGroup>>> watchGroup();
  // The live group with the outbound in use.
  foundation::Stream<ProxyEither<std::vector<ncore::OutboundGroup>>> watchActiveProxies();

 private:
  std::shared_ptr<CoreService> core_;
};

extern foundation::Provider<std::shared_ptr<ProxyRepository>> proxyRepositoryProvider;

}  // namespace vesk::core
