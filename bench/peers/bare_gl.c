/* The floor of a windowed program on this machine's driver: SDL2 opens a window with an OpenGL 3.3 core
 * context and clears it, nothing else. The start-up and idle benches run it beside the runner.
 *
 *   bare_gl first-frame W H   clears a W x H window, swaps once, prints "first frame shown" (the same
 *                             line the runner prints under QD_END_AFTER_FIRST_FRAME=1) and quits
 *   bare_gl first-sprite W H  the same, with one textured, alpha-blended quad drawn after the clear: the
 *                             least a 2-D game's first frame draws. On a software rasteriser the first
 *                             draw compiles shaders and sets up the binning threads' memory, which a
 *                             clear alone never does: this is the floor of any program that draws.
 *   bare_gl idle W H          clears and swaps at 60 frames a second (swap interval 0, the frame's
 *                             deadline kept by an absolute sleep) until it is told to quit or killed
 *
 * Exit status 2 when the window, the context or the sprite's program cannot be made. */
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, NULL);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

/* A 16 x 16 texture drawn as a blended quad in the window's middle, as a sprite is drawn: vertex
 * positions and texture coordinates from a buffer, a texture sampled and multiplied by a colour. */
static int DrawSprite(void) {
    static const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec2 pos;\nlayout(location = 1) in vec2 uv;\nout vec2 t;\n"
        "void main() { t = uv; gl_Position = vec4(pos, 0.0, 1.0); }\n";
    static const char* fs =
        "#version 330 core\n"
        "in vec2 t;\nuniform sampler2D tex;\nout vec4 colour;\n"
        "void main() { colour = texture(tex, t) * vec4(1.0, 1.0, 1.0, 0.9); }\n";
    const GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return 0;
    glUseProgram(program);
    unsigned pixels[16 * 16];
    for (int i = 0; i < 16 * 16; ++i) pixels[i] = (i & 1) ? 0xFF3080F0u : 0x80F0F0F0u;
    GLuint texture, vao, vbo;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    static const float quad[] = {-0.1f, -0.1f, 0, 1, 0.1f, -0.1f, 1, 1, -0.1f, 0.1f, 0, 0,
                                 0.1f,  -0.1f, 1, 1, 0.1f, 0.1f,  1, 0, -0.1f, 0.1f, 0, 0};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (const void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (const void*)8);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "first-frame") != 0 && strcmp(argv[1], "first-sprite") != 0 &&
                      strcmp(argv[1], "idle") != 0)) {
        fprintf(stderr, "usage: bare_gl first-frame|first-sprite|idle WIDTH HEIGHT\n");
        return 1;
    }
    const int idle = strcmp(argv[1], "idle") == 0;
    const int sprite = strcmp(argv[1], "first-sprite") == 0;
    const int w = atoi(argv[2]), h = atoi(argv[3]);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        fprintf(stderr, "bare_gl: the size %s x %s is not a window's\n", argv[2], argv[3]);
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return 2;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 2;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    struct timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (int quit = 0; !quit;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = 1;
        glClear(GL_COLOR_BUFFER_BIT);
        if (sprite && !DrawSprite()) return 2;
        SDL_GL_SwapWindow(window);
        if (!idle) {
            puts("first frame shown");
            fflush(stdout);
            break;
        }
        due.tv_nsec += 16666667;
        if (due.tv_nsec >= 1000000000) {
            due.tv_nsec -= 1000000000;
            ++due.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL) == EINTR) {
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
