/*
 * Compiles a vertex and a fragment shader and links them into a program, handing back 0 and the
 * driver's log when a step fails. Each failure path deletes the GL objects made so far, so a
 * caller that gets 0 has nothing to release.
 */
#include "platform/sdl/GlProgram.h"

#include <epoxy/gl.h>

namespace platform {
namespace {

unsigned compile(GLenum type, const std::string& source, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned LinkGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error) {
    GLuint v = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader still attached is only marked for deletion and goes away with the program, so this
    // can be done before the link status is known.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace platform
