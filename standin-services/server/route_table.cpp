/*
 * Keeps routes in one list and searches it from the front, so the order of adding decides: a wide
 * prefix added early hides an exact path added later.
 */
#include "server/route_table.h"

namespace vesk::standin {

void RouteTable::exact(std::string method, std::string path, RouteHandler handler) {
  routes_.push_back(Route{std::move(method), std::move(path), false, std::move(handler)});
}

void RouteTable::prefix(std::string method, std::string pathPrefix, RouteHandler handler) {
  routes_.push_back(Route{std::move(method), std::move(pathPrefix), true, std::move(handler)});
}

// The pointer refers into the list, so it holds only until the table is next changed.
const RouteHandler* RouteTable::find(std::string_view method, std::string_view path) const {
  for (const auto& route : routes_) {
    if (!route.method.empty() && route.method != method) continue;
    if (route.isPrefix ? path.starts_with(route.path) : path == route.path) return &route.handler;
  }
  return nullptr;
}

}  // namespace vesk::standin
