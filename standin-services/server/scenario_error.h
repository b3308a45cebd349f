#pragma once

#include <stdexcept>
#include <string>

namespace vesk::standin {

// A scenario that cannot be used; the message says where ("subscription./sub/a.answers[2]: ...").
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vesk::standin
