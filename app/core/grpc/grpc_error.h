#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace vesk::core {

// The standard name of a gRPC status code ("UNAVAILABLE"), "UNKNOWN" outside 0 to 16.
std::string grpcCodeName(int code);

// A call to the core that ended with a gRPC status other than OK.
class GrpcError : public std::runtime_error {
 public:
  GrpcError(int code, std::string message);

  int code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string codeName() const { return grpcCodeName(code_); }

 private:
  int code_;
  std::string message_;
};

inline constexpr int kGrpcUnknown = 2;
inline constexpr int kGrpcUnavailable = 14;
inline constexpr int kGrpcUnauthenticated = 16;

// The gRPC error behind `error`, or null when it is another kind of error.
const GrpcError* asGrpcError(const std::exception_ptr& error);

}  // namespace vesk::core
