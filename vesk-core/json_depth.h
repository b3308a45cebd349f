#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::standin_core {

// The deepest nesting of arrays and objects the core takes from outside. Deeper documents are
// refused before they are parsed: writing them out again is recursive, and its output grows with
// the square of the depth.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether the arrays and objects of the JSON `text` nest at most `limit` deep. Linear and without
// allocation; brackets inside texts do not count. Says nothing of whether `text` is valid JSON.
bool withinJsonDepth(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace vesk::standin_core
