// The record tree over HTTP: /v1/db/<path>, where a session may reach only
// "users/<its own id>" and what lies below it.
//
//   GET    read once: {"exists", "value"}
//   PUT    {"value": v}                      set (replace) the node; null or {} removes it
//   PATCH  {"children": {k: v, ...}}         set the listed children, keep the others
//   POST   {"op": "max", "value": n}         raise an integer, never lower it
//   POST   {"op": "createIfAbsent", "value": v}
//
// Every change runs in one store transaction; a refused request changes nothing.
#pragma once

#include <string_view>

#include "ApiContext.h"

namespace grubtide::server::RecordApi {

// `rawPath` is the part after "/v1/db/", still percent-encoded.
[[nodiscard]] Response Handle(ApiContext& context, const Request& request,
                              std::string_view rawPath);

}  // namespace grubtide::server::RecordApi
