/* A shared object for the tests of native calls: echo functions of every accepted shape. Each real-result
 * function returns the sum over its arguments of (position + 1) x value, where a string's value is the sum
 * of its bytes (-1 for null); each string-result function returns its arguments as text, "r<%.17g>" for a
 * real and "s<text>" for a string, one after the other. Every shape is exported twice: "mix_<args>_<result>"
 * (or "real<N>_<result>") under its plain name, and "dmix_..." / "dreal..." only under the decorated name
 * "_<name>@<bytes>" (written here with '$', which the build turns into '@' in the dynamic symbol table:
 * the ELF linkers read '@' as a symbol version). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct {
    double sum;
    int at;
    size_t used;
} Acc;
static char g_text[4096];

static void acc_real(Acc* a, double x) {
    a->at++;
    a->sum += a->at * x;
    a->used += (size_t)snprintf(g_text + a->used, sizeof g_text - a->used, "r<%.17g>", x);
}
static void acc_text(Acc* a, const char* s) {
    double v = -1;
    if (s) {
        v = 0;
        for (const unsigned char* p = (const unsigned char*)s; *p; ++p) v += *p;
    }
    a->at++;
    a->sum += a->at * v;
    a->used += (size_t)snprintf(g_text + a->used, sizeof g_text - a->used, "s<%s>", s ? s : "(null)");
}
static Acc acc_start(void) {
    Acc a = {0, 0, 0};
    g_text[0] = 0;
    return a;
}

#define TY_r double
#define TY_s const char*
#define FOLD_r(x) acc_real(&a, x)
#define FOLD_s(x) acc_text(&a, x)

/* One argument list: the four functions (real and string result, plain and decorated). */
#define SHAPE(SIG, BYTES, PARAMS, FOLDS)                                                             \
    EXPORT double mix_##SIG##_r PARAMS { Acc a = acc_start(); FOLDS; return a.sum; }                \
    EXPORT const char* mix_##SIG##_s PARAMS { Acc a = acc_start(); FOLDS; (void)a; return g_text; } \
    EXPORT double dmix_##SIG##_r PARAMS __asm__("_dmix_" #SIG "_r$" #BYTES);                       \
    EXPORT double dmix_##SIG##_r PARAMS { Acc a = acc_start(); FOLDS; return a.sum; }               \
    EXPORT const char* dmix_##SIG##_s PARAMS __asm__("_dmix_" #SIG "_s$" #BYTES);                  \
    EXPORT const char* dmix_##SIG##_s PARAMS { Acc a = acc_start(); FOLDS; (void)a; return g_text; }

#define P1(A) (TY_##A a1)
#define P2(A, B) (TY_##A a1, TY_##B a2)
#define P3(A, B, C) (TY_##A a1, TY_##B a2, TY_##C a3)
#define P4(A, B, C, D) (TY_##A a1, TY_##B a2, TY_##C a3, TY_##D a4)

/* The zero-argument shapes. */
SHAPE(, 0, (void), (void)0)

#define ONE(A, N) SHAPE(A, N, P1(A), FOLD_##A(a1))
#define TWO(A, B, N) SHAPE(A##B, N, P2(A, B), FOLD_##A(a1); FOLD_##B(a2))
#define THREE(A, B, C, N) SHAPE(A##B##C, N, P3(A, B, C), FOLD_##A(a1); FOLD_##B(a2); FOLD_##C(a3))
#define FOUR(A, B, C, D, N) \
    SHAPE(A##B##C##D, N, P4(A, B, C, D), FOLD_##A(a1); FOLD_##B(a2); FOLD_##C(a3); FOLD_##D(a4))

ONE(r, 8) ONE(s, 4)
TWO(r, r, 16) TWO(r, s, 12) TWO(s, r, 12) TWO(s, s, 8)
THREE(r, r, r, 24) THREE(r, r, s, 20) THREE(r, s, r, 20) THREE(r, s, s, 16)
THREE(s, r, r, 20) THREE(s, r, s, 16) THREE(s, s, r, 16) THREE(s, s, s, 12)
FOUR(r, r, r, r, 32) FOUR(r, r, r, s, 28) FOUR(r, r, s, r, 28) FOUR(r, r, s, s, 24)
FOUR(r, s, r, r, 28) FOUR(r, s, r, s, 24) FOUR(r, s, s, r, 24) FOUR(r, s, s, s, 20)
FOUR(s, r, r, r, 28) FOUR(s, r, r, s, 24) FOUR(s, r, s, r, 24) FOUR(s, r, s, s, 20)
FOUR(s, s, r, r, 24) FOUR(s, s, r, s, 20) FOUR(s, s, s, r, 20) FOUR(s, s, s, s, 16)

/* 5 to 16 reals. */
#define RSHAPE(N, BYTES, PARAMS, FOLDS)                                                                \
    EXPORT double real##N##_r PARAMS { Acc a = acc_start(); FOLDS; return a.sum; }                    \
    EXPORT const char* real##N##_s PARAMS { Acc a = acc_start(); FOLDS; (void)a; return g_text; }     \
    EXPORT double dreal##N##_r PARAMS __asm__("_dreal" #N "_r$" #BYTES);                             \
    EXPORT double dreal##N##_r PARAMS { Acc a = acc_start(); FOLDS; return a.sum; }                   \
    EXPORT const char* dreal##N##_s PARAMS __asm__("_dreal" #N "_s$" #BYTES);                        \
    EXPORT const char* dreal##N##_s PARAMS { Acc a = acc_start(); FOLDS; (void)a; return g_text; }

#define D5 double a1, double a2, double a3, double a4, double a5
#define F5 acc_real(&a, a1); acc_real(&a, a2); acc_real(&a, a3); acc_real(&a, a4); acc_real(&a, a5)
RSHAPE(5, 40, (D5), F5)
RSHAPE(6, 48, (D5, double a6), F5; acc_real(&a, a6))
RSHAPE(7, 56, (D5, double a6, double a7), F5; acc_real(&a, a6); acc_real(&a, a7))
#define D8 D5, double a6, double a7, double a8
#define F8 F5; acc_real(&a, a6); acc_real(&a, a7); acc_real(&a, a8)
RSHAPE(8, 64, (D8), F8)
RSHAPE(9, 72, (D8, double a9), F8; acc_real(&a, a9))
RSHAPE(10, 80, (D8, double a9, double a10), F8; acc_real(&a, a9); acc_real(&a, a10))
RSHAPE(11, 88, (D8, double a9, double a10, double a11), F8; acc_real(&a, a9); acc_real(&a, a10); acc_real(&a, a11))
#define D12 D8, double a9, double a10, double a11, double a12
#define F12 F8; acc_real(&a, a9); acc_real(&a, a10); acc_real(&a, a11); acc_real(&a, a12)
RSHAPE(12, 96, (D12), F12)
RSHAPE(13, 104, (D12, double a13), F12; acc_real(&a, a13))
RSHAPE(14, 112, (D12, double a13, double a14), F12; acc_real(&a, a13); acc_real(&a, a14))
RSHAPE(15, 120, (D12, double a13, double a14, double a15), F12; acc_real(&a, a13); acc_real(&a, a14); acc_real(&a, a15))
RSHAPE(16, 128, (D12, double a13, double a14, double a15, double a16),
       F12; acc_real(&a, a13); acc_real(&a, a14); acc_real(&a, a15); acc_real(&a, a16))

/* A plain sum: the export the call bench times. */
EXPORT double add_reals(double a, double b) { return a + b; }

/* The address a string argument arrives at, and a pointer argument as it is. */
EXPORT double text_address(const char* s) { return (double)(uintptr_t)s; }

/* Initialisation and finalisation for the extension packages: counted, and the counts read back. */
static int g_inits, g_finals;
EXPORT double echo_init(void) { return ++g_inits; }
EXPORT double echo_final(void) { return ++g_finals; }
EXPORT double echo_init_count(void) { return g_inits; }
EXPORT double echo_final_count(void) { return g_finals; }

/* The runner's entry points, kept for post_event. */
typedef void (*PostEventFn)(int map, int subtype);
typedef int (*CreateMapFn)(int count, ...);
typedef int (*AddRealFn)(int map, const char* key, double value);
typedef int (*AddStringFn)(int map, const char* key, const char* value);
static PostEventFn g_post;
static CreateMapFn g_create;
static AddRealFn g_addReal;
static AddStringFn g_addString;
static int g_registered;

EXPORT void RegisterCallbacks(void* post, void* create, void* addReal, void* addString) {
    g_post = (PostEventFn)post;
    g_create = (CreateMapFn)create;
    g_addReal = (AddRealFn)addReal;
    g_addString = (AddStringFn)addString;
    g_registered = g_post && g_create && g_addReal && g_addString;
}
EXPORT double callbacks_registered(void) { return g_registered; }

/* Posts an asynchronous event of that subtype with a map {"source": "echo", "value": value, "extra": 7,
 * "note": "added"}; the map's index. */
EXPORT double post_event(double subtype, double value) {
    if (!g_registered) return -1;
    const int map = g_create(2, "source", 0.0, "echo", "value", value, (const char*)0);
    g_addReal(map, "extra", 7);
    g_addString(map, "note", "added");
    g_post(map, (int)subtype);
    return map;
}
