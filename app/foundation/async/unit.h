#pragma once

namespace vesk::foundation {

// The value of asynchronous work that yields nothing but completion.
struct Unit {
  bool operator==(const Unit&) const = default;
};

}  // namespace vesk::foundation
