#pragma once

#include <exception>
#include <string>

namespace vesk::foundation {

// The text of the exception behind `error` (its what(), or a fixed text for unknown types).
std::string errorText(std::exception_ptr error);

}  // namespace vesk::foundation
