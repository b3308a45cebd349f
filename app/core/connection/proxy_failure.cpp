/*
 * Builds the exception whose what() is its failure's text form.
 */
#include "core/connection/proxy_failure.h"

namespace vesk::core {

ProxyFailureException::ProxyFailureException(ProxyFailure failure)
    : std::runtime_error(foundation::textOf(failure)), failure_(std::move(failure)) {}

}  // namespace vesk::core
