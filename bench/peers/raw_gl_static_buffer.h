// The peer of the static-buffer benches: a minimal raw OpenGL 3.3 program that uploads given vertex bytes
// once into a static buffer and draws them as a triangle list a number of times a frame, each draw moved
// by its own offset (one uniform), then swaps (interval 0). Positions are pixels (2 or 3 floats at offset
// 0, y down), the colour four bytes at colourOffset. Depth testing is on when asked, as the 3-D mode has it.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdint>
#include <utility>
#include <vector>

class RawGLStaticBuffer {
public:
    struct Layout {
        int stride;
        int positionFloats;
        int colourOffset;
    };
    bool Init(SDL_Window* window, int width, int height, const void* bytes, size_t size, Layout layout, bool depth) {
        m_window = window;
        m_count = layout.stride > 0 ? GLsizei(size / size_t(layout.stride)) : 0;
        m_depth = depth;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_ctx = SDL_GL_CreateContext(window);
        if (!m_ctx) return false;
        SDL_GL_MakeCurrent(window, m_ctx);
        SDL_GL_SetSwapInterval(0);
        glViewport(0, 0, width, height);
        const char* vs = "#version 330 core\n"
                         "layout(location=0) in vec3 p; layout(location=1) in vec4 c; uniform vec2 k; uniform vec2 at;\n"
                         "out vec4 colour;\n"
                         "void main(){ colour=c; gl_Position=vec4((p.x+at.x)*k.x-1.0, 1.0-(p.y+at.y)*k.y, p.z*0.0001, 1);}";
        const char* fs = "#version 330 core\n"
                         "in vec4 colour; out vec4 o; void main(){ o=colour;}";
        m_prog = glCreateProgram();
        for (auto [kind, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint sh = glCreateShader(kind);
            glShaderSource(sh, 1, &src, nullptr);
            glCompileShader(sh);
            glAttachShader(m_prog, sh);
            glDeleteShader(sh);
        }
        glLinkProgram(m_prog);
        GLint ok = 0;
        glGetProgramiv(m_prog, GL_LINK_STATUS, &ok);
        if (!ok) return false;
        glUseProgram(m_prog);
        glUniform2f(glGetUniformLocation(m_prog, "k"), 2.0f / float(width), 2.0f / float(height));
        m_at = glGetUniformLocation(m_prog, "at");
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), bytes, GL_STATIC_DRAW);
        glVertexAttribPointer(0, layout.positionFloats, GL_FLOAT, GL_FALSE, layout.stride, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride,
                              reinterpret_cast<void*>(intptr_t(layout.colourOffset)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (depth) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        }
        return true;
    }
    // One frame: cleared, the buffer drawn once at each offset (x, y pairs), swapped when asked.
    void Frame(const std::vector<std::pair<float, float>>& offsets, bool present = true) {
        glClear(GL_COLOR_BUFFER_BIT | (m_depth ? GL_DEPTH_BUFFER_BIT : 0));
        for (const auto& [x, y] : offsets) {
            glUniform2f(m_at, x, y);
            glDrawArrays(GL_TRIANGLES, 0, m_count);
        }
        if (present) SDL_GL_SwapWindow(m_window);
    }
    void Shutdown() {
        if (!m_ctx) return;
        glDeleteBuffers(1, &m_vbo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_prog);
        SDL_GL_DeleteContext(m_ctx);
        m_ctx = nullptr;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_ctx = nullptr;
    GLuint m_prog = 0, m_vao = 0, m_vbo = 0;
    GLint m_at = -1;
    GLsizei m_count = 0;
    bool m_depth = false;
};
