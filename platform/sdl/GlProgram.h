#pragma once
// Building a GL shader program from its vertex and fragment sources, for the desktop's renderers.
// Needs a current GL context.

#include <string>

namespace platform {

/// The linked program, or 0 with the compiler's or linker's log in `*error` (may be null).
unsigned LinkGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error);

}  // namespace platform
