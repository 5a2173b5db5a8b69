/* The floor of a windowed program on this machine's driver: SDL2 opens a window with an OpenGL 3.3 core
 * context and clears it, nothing else. The start-up and idle benches run it beside the runner.
 *
 *   bare_gl first-frame W H   clears a W x H window, swaps once, prints "first frame shown" (the same
 *                             line the runner prints under QD_END_AFTER_FIRST_FRAME=1) and quits
 *   bare_gl idle W H          clears and swaps at 60 frames a second (swap interval 0, the frame's
 *                             deadline kept by an absolute sleep) until it is told to quit or killed
 *
 * Exit status 2 when the window or the context cannot be made. */
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "first-frame") != 0 && strcmp(argv[1], "idle") != 0)) {
        fprintf(stderr, "usage: bare_gl first-frame|idle WIDTH HEIGHT\n");
        return 1;
    }
    const int idle = strcmp(argv[1], "idle") == 0;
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
