#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/answer.h"
#include "server/standin_request.h"

namespace vesk::standin {

// A route's work: the answer to a request (which may stall, break off or be late).
using RouteHandler = std::function<Answer(const StandinRequest& request)>;

// Which handler answers a request: by method ("" for any) and path, an exact path or a prefix
// ending in "/". The first route added that matches wins.
class RouteTable {
 public:
  void exact(std::string method, std::string path, RouteHandler handler);
  void prefix(std::string method, std::string pathPrefix, RouteHandler handler);
  // The handler for a request, or null.
  const RouteHandler* find(std::string_view method, std::string_view path) const;
  void clear() { routes_.clear(); }

 private:
  struct Route {
    std::string method;
    std::string path;
    bool isPrefix = false;
    RouteHandler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace vesk::standin
