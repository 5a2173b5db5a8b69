// The bunnymark's peer: a minimal raw OpenGL 3.3 program. One context on the window, one texture, one
// shader, all quads in one buffer re-filled each frame and drawn with one call, then the swap (interval 0).
// What the batcher's frame costs is measured against this in the same run.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdint>
#include <utility>
#include <vector>

class RawGLBunnymark {
public:
    // width x height: the window's size; image: w x h RGBA pixels.
    bool Init(SDL_Window* window, int width, int height, const uint32_t* image, int w, int h) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_ctx = SDL_GL_CreateContext(window);
        if (!m_ctx) return false;
        SDL_GL_MakeCurrent(window, m_ctx);
        SDL_GL_SetSwapInterval(0);
        return Setup(window, width, height, image, w, h);
    }
    // The same on the context current on window, made by someone else (its swap interval is kept): every
    // piece of state the frame depends on is set here, whatever the context's owner left bound.
    bool InitOnCurrentContext(SDL_Window* window, int width, int height, const uint32_t* image, int w, int h) {
        if (!SDL_GL_GetCurrentContext()) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlendEquation(GL_FUNC_ADD);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glClearColor(0, 0, 0, 0);
        return Setup(window, width, height, image, w, h);
    }

private:
    // The program, buffer and texture of the frame, on the current context.
    bool Setup(SDL_Window* window, int width, int height, const uint32_t* image, int w, int h) {
        m_window = window;
        m_w = float(w);
        m_h = float(h);
        glViewport(0, 0, width, height);
        const std::pair<float, float> scale{2.0f / float(width), 2.0f / float(height)};
        const char* vs = "#version 330 core\n"
                         "layout(location=0) in vec2 p; layout(location=1) in vec2 t; uniform vec2 k; out vec2 uv;\n"
                         "void main(){ uv=t; gl_Position=vec4(p.x*k.x-1.0, 1.0-p.y*k.y, 0, 1);}";
        const char* fs = "#version 330 core\n"
                         "in vec2 uv; uniform sampler2D s; out vec4 c; void main(){ c=texture(s,uv);}";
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
        glUniform2f(glGetUniformLocation(m_prog, "k"), scale.first, scale.second);
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glGenTextures(1, &m_tex);
        glBindTexture(GL_TEXTURE_2D, m_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return true;
    }

public:
    // Release of what InitOnCurrentContext made (the context stays its owner's).
    void ShutdownObjects() {
        glDeleteTextures(1, &m_tex);
        glDeleteBuffers(1, &m_vbo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_prog);
    }
    // One frame: the quads at the given top-left corners (x, y pairs), cleared, drawn, swapped.
    template <typename Positions>
    void Frame(const Positions& at) {
        m_verts.resize(at.size() * 24);
        float* v = m_verts.data();
        for (const auto& b : at) {
            const float x0 = b.x, y0 = b.y, x1 = b.x + m_w, y1 = b.y + m_h;
            const float q[24] = {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x1, y1, 1, 1, x0, y1, 0, 1, x0, y0, 0, 0};
            for (float f : q) *v++ = f;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_verts.size() * sizeof(float)), m_verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(at.size() * 6));
        SDL_GL_SwapWindow(m_window);
    }
    // The same quads drawn into an off-screen render target of the window's size first, which one more
    // textured quad then stretches over the window: the work of a game that draws into a surface.
    bool InitTarget(int width, int height) {
        m_tw = width;
        m_th = height;
        glGenTextures(1, &m_target);
        glBindTexture(GL_TEXTURE_2D, m_target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, m_tex);
        return ok;
    }
    template <typename Positions>
    void FrameThroughTarget(const Positions& at) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, m_tw, m_th);
        glBindTexture(GL_TEXTURE_2D, m_tex);
        m_verts.resize(at.size() * 24);
        float* v = m_verts.data();
        for (const auto& b : at) {
            const float x0 = b.x, y0 = b.y, x1 = b.x + m_w, y1 = b.y + m_h;
            const float q[24] = {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x1, y1, 1, 1, x0, y1, 0, 1, x0, y0, 0, 0};
            for (float f : q) *v++ = f;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_verts.size() * sizeof(float)), m_verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(at.size() * 6));
        // The target's top row is its last in GL's order: the stretch flips it back.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, m_tw, m_th);
        glBindTexture(GL_TEXTURE_2D, m_target);
        const float W = float(m_tw), H = float(m_th);
        const float q[24] = {0, 0, 0, 1, W, 0, 1, 1, W, H, 1, 0, W, H, 1, 0, 0, H, 0, 0, 0, 0, 0, 1};
        glBufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        SDL_GL_SwapWindow(m_window);
    }
    void Shutdown() {
        if (!m_ctx) return;
        if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
        if (m_target) glDeleteTextures(1, &m_target);
        glDeleteTextures(1, &m_tex);
        glDeleteBuffers(1, &m_vbo);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteProgram(m_prog);
        SDL_GL_DeleteContext(m_ctx);
        m_ctx = nullptr;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_ctx = nullptr;
    GLuint m_prog = 0, m_vao = 0, m_vbo = 0, m_tex = 0, m_fbo = 0, m_target = 0;
    int m_tw = 0, m_th = 0;
    float m_w = 0, m_h = 0;
    std::vector<float> m_verts;
};
