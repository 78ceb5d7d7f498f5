#pragma once
// The wait condition of a routine that awaits a web request.
//
// g++ 12 destroys temporaries of a co_await operand twice: a predicate that captures the request's
// shared_ptr by value releases it twice and frees the request while the routine still uses it. This
// predicate captures a plain pointer instead; the routine's own shared_ptr keeps the request alive.

#include "engine/net/WebRequest.h"

namespace game::tools_detail {

inline auto isDone(const engine::WebRequest& request) {
    const engine::WebRequest* r = &request;
    return [r] { return r->isDone(); };
}

}  // namespace game::tools_detail
