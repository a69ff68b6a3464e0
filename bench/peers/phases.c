/* phases.so: an LD_PRELOAD shim that timestamps where a process spends its start and its exit,
 * without touching its source. It wraps the library calls that a dialog's start is made of
 * (SDL, fontconfig, FreeType, cairo text, dlopen) and writes, on standard error:
 *
 *   phase NAME AT_MS DURATION_MS     one line for each of the first calls of NAME
 *   total NAME CALLS DURATION_MS     at exit, for every wrapped NAME that was called
 *
 * AT_MS counts from XWATCH_T0 (set by xwatch to its start time, CLOCK_MONOTONIC ms) or, without
 * it, from the moment this library was loaded. Calls made from inside another wrapped call are
 * timed too, so durations nest rather than add up.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kFirstCallsShown = 3, kMaxNames = 64 };

typedef struct {
  const char* name;
  long calls;
  double total;
} TTotal;

static double gZero;
static TTotal gTotals[kMaxNames];
static int gTotalCount;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void Record(const char* name, double start, double end) {
  TTotal* total = NULL;
  for (int i = 0; i < gTotalCount; ++i)
    if (strcmp(gTotals[i].name, name) == 0) total = &gTotals[i];
  if (total == NULL && gTotalCount < kMaxNames) {
    total = &gTotals[gTotalCount++];
    total->name = name;
  }
  if (total == NULL) return;
  if (total->calls++ < kFirstCallsShown)
    fprintf(stderr, "phase %s %.2f %.3f\n", name, start - gZero, end - start);
  total->total += end - start;
}

__attribute__((constructor)) static void Loaded(void) {
  const char* zero = getenv("XWATCH_T0");
  double now = Now();
  gZero = zero ? atof(zero) : now;
  /* Every library the program links has been mapped and relocated by now. */
  fprintf(stderr, "phase libraries-loaded %.2f 0\n", now - gZero);
}

__attribute__((destructor)) static void Unloading(void) {
  fprintf(stderr, "phase last-destructor %.2f 0\n", Now() - gZero);
  for (int i = 0; i < gTotalCount; ++i)
    fprintf(stderr, "total %s %ld %.3f\n", gTotals[i].name, gTotals[i].calls, gTotals[i].total);
}

#define WRAP(ret, name, params, args)          \
  ret name params;                             \
  ret name params {                            \
    static ret(*real) params;                  \
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, #name); \
    double start = Now();                      \
    ret result = real args;                    \
    Record(#name, start, Now());               \
    return result;                             \
  }

#define WRAP_VOID(name, params, args)          \
  void name params;                            \
  void name params {                           \
    static void(*real) params;                 \
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, #name); \
    double start = Now();                      \
    real args;                                 \
    Record(#name, start, Now());               \
  }

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Cursor SDL_Cursor;
typedef struct SDL_Surface SDL_Surface;
typedef struct SDL_Rect SDL_Rect;
typedef struct SDL_Event SDL_Event;
typedef void* FT_Library;
typedef void* FT_Face;
typedef struct _FcPattern FcPattern;
typedef struct _FcConfig FcConfig;
typedef struct _FcFontSet FcFontSet;
typedef int FcResult;
typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

WRAP(void*, dlopen, (const char* file, int mode), (file, mode))
WRAP(int, dlclose, (void* handle), (handle))
WRAP(int, SDL_InitSubSystem, (unsigned flags), (flags))
WRAP(SDL_Cursor*, SDL_CreateSystemCursor, (int id), (id))
WRAP(SDL_Window*, SDL_CreateWindow, (const char* t, int x, int y, int w, int h, unsigned f),
     (t, x, y, w, h, f))
WRAP(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* w), (w))
WRAP_VOID(SDL_ShowWindow, (SDL_Window* w), (w))
WRAP_VOID(SDL_RaiseWindow, (SDL_Window* w), (w))
WRAP(int, SDL_SetWindowInputFocus, (SDL_Window* w), (w))
WRAP(int, SDL_UpdateWindowSurface, (SDL_Window* w), (w))
WRAP(int, SDL_UpdateWindowSurfaceRects, (SDL_Window* w, const SDL_Rect* r, int n), (w, r, n))
WRAP(int, SDL_GetDisplayDPI, (int i, float* d, float* h, float* v), (i, d, h, v))
WRAP_VOID(SDL_DestroyWindow, (SDL_Window* w), (w))
WRAP_VOID(SDL_PumpEvents, (void), ())
WRAP_VOID(SDL_QuitSubSystem, (unsigned flags), (flags))
WRAP_VOID(SDL_Quit, (void), ())
/* Xlib, with its handles as the integers and pointers they are. */
WRAP(void*, XOpenDisplay, (const char* name), (name))
WRAP(unsigned long, XCreateFontCursor, (void* d, unsigned shape), (d, shape))
WRAP(int, XMapRaised, (void* d, unsigned long w), (d, w))
WRAP(int, XDestroyWindow, (void* d, unsigned long w), (d, w))
WRAP(int, XSync, (void* d, int discard), (d, discard))
WRAP(int, XLookupString, (void* e, char* b, int n, unsigned long* k, void* s), (e, b, n, k, s))
WRAP(int, XShmAttach, (void* d, void* s), (d, s))
WRAP(int, XCloseDisplay, (void* d), (d))
WRAP(int, FcInit, (void), ())
WRAP(int, FcConfigAppFontAddDir, (FcConfig * c, const unsigned char* d), (c, d))
WRAP(int, FcConfigParseAndLoadFromMemory, (FcConfig * c, const unsigned char* b, int complain),
     (c, b, complain))
WRAP(FcConfig*, FcInitLoadConfigAndFonts, (void), ())
WRAP(FcConfig*, FcConfigGetCurrent, (void), ())
WRAP(FcPattern*, FcFontMatch, (FcConfig* c, FcPattern* p, FcResult* r), (c, p, r))
WRAP(FcFontSet*, FcFontSort, (FcConfig* c, FcPattern* p, int t, void* cs, FcResult* r),
     (c, p, t, cs, r))
WRAP(int, FT_Init_FreeType, (FT_Library * l), (l))
WRAP(int, FT_New_Face, (FT_Library l, const char* path, long i, FT_Face* f), (l, path, i, f))
WRAP(int, FT_Load_Glyph, (FT_Face f, unsigned g, int flags), (f, g, flags))
WRAP_VOID(cairo_show_text, (cairo_t * cr, const char* text), (cr, text))
WRAP_VOID(cairo_show_glyphs, (cairo_t * cr, const void* g, int n), (cr, g, n))
WRAP_VOID(cairo_text_extents, (cairo_t * cr, const char* text, void* e), (cr, text, e))
WRAP(cairo_scaled_font_t*, cairo_get_scaled_font, (cairo_t * cr), (cr))

/* edita's own steps, by their exported C++ names: a call into a shared library's default-
 * visibility function goes through its PLT, so these are seen too. All of them take at most six
 * integer or pointer arguments, which pass through unchanged. */
#define WRAP_CXX(label, mangled)                                                   \
  long mangled(long, long, long, long, long, long);                                \
  long mangled(long a, long b, long c, long d, long e, long f) {                   \
    static long (*real)(long, long, long, long, long, long);                       \
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, #mangled);                        \
    double start = Now();                                                          \
    long result = real(a, b, c, d, e, f);                                          \
    Record(label, start, Now());                                                   \
    return result;                                                                 \
  }

WRAP_CXX("Vcl::LoadPackage", _ZN3Vcl11LoadPackageESt17basic_string_viewIcSt11char_traitsIcEE)
WRAP_CXX("Vcl::ReadComponentResource",
         _ZN3Vcl21ReadComponentResourceERNS_10TComponentESt17basic_string_viewIcSt11char_traitsIcEE)
WRAP_CXX("Win::CreateBackend", _ZN3Win13CreateBackendESt17basic_string_viewIcSt11char_traitsIcEE)
WRAP_CXX("Vcl::TForm::ShowModal", _ZN3Vcl5TForm9ShowModalEv)
WRAP_CXX("Vcl::TForm::Update", _ZN3Vcl5TForm6UpdateEv)
WRAP_CXX("Vcl::TForm::PaintRect", _ZN3Vcl5TForm9PaintRectERKN3Win5TRectE)
WRAP_CXX("Win::PresentWindow",
         _ZN3Win13PresentWindowENS_4HWNDERKNS_10TImageViewESt4spanIKNS_5TRectELm18446744073709551615EE)

/* main itself is reached through the C library's start routine, which is the one place a
 * preloaded library can see it begin and return. */
typedef int (*TMain)(int, char**, char**);
static TMain gMain;

static int TimedMain(int argc, char** argv, char** env) {
  fprintf(stderr, "phase main-entered %.2f 0\n", Now() - gZero);
  int status = gMain(argc, argv, env);
  fprintf(stderr, "phase main-returned %.2f 0\n", Now() - gZero);
  return status;
}

int __libc_start_main(TMain main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd);
int __libc_start_main(TMain main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
  __typeof__(&__libc_start_main) real;
  *(void**)&real = dlsym(RTLD_NEXT, "__libc_start_main");
  gMain = main;
  return real(TimedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
