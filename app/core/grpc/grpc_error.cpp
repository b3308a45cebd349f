/*
 * Turns a gRPC status code into an exception that carries the code, its standard name and the
 * server's message. The constructor builds the whole what() text once, while code() and message()
 * keep the parts for callers that decide by them. asGrpcError recovers the typed error from a
 * stored exception_ptr.
 */
#include "core/grpc/grpc_error.h"

#include <array>

#include "async/error_text.h"

namespace vesk::core {

std::string grpcCodeName(int code) {
  // The position in the list is the status code, so the order must not change: entry 14 is
  // "UNAVAILABLE".
  static const std::array<const char*, 17> kNames{"OK",
                                                  "CANCELLED",
                                                  "UNKNOWN",
                                                  "INVALID_ARGUMENT",
                                                  "DEADLINE_EXCEEDED",
                                                  "NOT_FOUND",
                                                  "ALREADY_EXISTS",
                                                  "PERMISSION_DENIED",
                                                  "RESOURCE_EXHAUSTED",
                                                  "FAILED_PRECONDITION",
                                                  "ABORTED",
                                                  "OUT_OF_RANGE",
                                                  "UNIMPLEMENTED",
                                                  "INTERNAL",
                                                  "UNAVAILABLE",
                                                  "DATA_LOSS",
                                                  "UNAUTHENTICATED"};
  // The range is checked before the cast, since a negative code would become a huge index.
  if (code < 0 || code >= static_cast<int>(kNames.size())) return "UNKNOWN";
  return kNames[static_cast<std::size_t>(code)];
}

// The base class is built before the members, so `message` is still intact for the what() text and
// is moved into message_ afterwards.
GrpcError::GrpcError(int code, std::string message)
    : std::runtime_error("gRPC Error (code: " + std::to_string(code) +
                         ", codeName: " + grpcCodeName(code) + ", message: " + message + ")"),
      code_(code),
      message_(std::move(message)) {}

const GrpcError* asGrpcError(const std::exception_ptr& error) {
  return foundation::exceptionAs<GrpcError>(error);
}

}  // namespace vesk::core
