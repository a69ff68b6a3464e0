/* wlfloor: the least a Wayland dialog can do, so the figures of edita's wayland backend can be
 * read against what the compositor costs by itself; xfloor's counterpart on Wayland. A 751 x 458
 * xdg_toplevel (app_id "wlfloor", exactly that size so a tiling compositor floats it, as edita
 * asks) that shows itself with its first frame, a wl_shm buffer filled with 0x3C3C3C; each key
 * press draws one 10 x 18 white rectangle into a free one of its two buffers and commits it with
 * damage for that rectangle alone. Return ends it.
 *
 *   wlfloor SPAWN_NS    SPAWN_NS: when the parent started it, CLOCK_MONOTONIC nanoseconds
 *
 * It prints "shown" once the first frame is committed and flushed, then as it exits on Return
 * the same figures as bench/peers/backend_phases.cpp, on one line:
 *   first_frame_ms=.. key_to_frame_ms=.. vmhwm_kib=.. key2_to_frame_ms=.. return_ns=..
 * (a key's figure is -1 when it did not come). No cursor, no keymap compiled: keys are raw codes,
 * and the code of Return is read from the keymap's text (a virtual keyboard such as wtype's
 * gives its keys codes of its own), KEY_ENTER when the text names none.
 *
 * Built by bench/peers/wayland-run against the xdg-shell code wayland-scanner generates. */
#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

enum { kWidth = 751, kHeight = 458, kStride = kWidth * 4, kSize = kStride * kHeight };
enum { kBackground = 0x3C3C3C, kInk = 0xFFFFFF };

struct buffer {
  struct wl_buffer* proxy;
  uint32_t* pixels;
  int busy;  /* attached and committed, not yet released by the compositor */
  int drawn; /* how many of the typed rectangles it holds */
};

static struct {
  struct wl_display* display;
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm_base;
  struct wl_seat* seat;
  uint32_t seat_version;
  struct wl_keyboard* keyboard;
  struct wl_surface* surface;
  struct xdg_surface* xdg_surface;
  struct xdg_toplevel* toplevel;
  struct buffer buffers[2];
  int shown;
  int typed;   /* keys drawn or waiting for a buffer */
  int shown_keys; /* keys whose rectangles have been committed */
  int waiting;    /* keys wait for a buffer to be released */
  int done;
  uint32_t return_key;
  int64_t spawned, first_frame, key_at[2], key_frame[2], return_at;
} floor_;

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static void fail(const char* what) {
  fprintf(stderr, "wlfloor: %s\n", what);
  exit(1);
}

/* Everything asked so far, out to the compositor; a full socket drains as it reads. */
static void flush(void) {
  while (wl_display_flush(floor_.display) < 0) {
    if (errno != EAGAIN) fail("the compositor's connection broke");
    struct pollfd writable = {wl_display_get_fd(floor_.display), POLLOUT, 0};
    poll(&writable, 1, 1000);
  }
}

static void fill(uint32_t* pixels, int x, int y, int width, int height, uint32_t color) {
  for (int row = y; row < y + height; ++row)
    for (int column = x; column < x + width; ++column) pixels[row * kWidth + column] = color;
}

static void draw_rectangle(uint32_t* pixels, int n) {
  fill(pixels, 20 + 12 * (n % 50), 40, 10, 18, kInk);
}

/* The rectangles of the keys not shown yet, in a buffer the compositor has let go of (those it
 * missed while the other was shown drawn first), committed with damage for them alone. */
static int draw_keys(void) {
  struct buffer* target = NULL;
  for (int i = 0; i < 2 && target == NULL; ++i)
    if (!floor_.buffers[i].busy) target = &floor_.buffers[i];
  if (target == NULL) return 0;
  for (; target->drawn < floor_.typed; ++target->drawn) draw_rectangle(target->pixels, target->drawn);
  wl_surface_attach(floor_.surface, target->proxy, 0, 0);
  for (int n = floor_.shown_keys; n < floor_.typed; ++n)
    wl_surface_damage_buffer(floor_.surface, 20 + 12 * (n % 50), 40, 10, 18);
  wl_surface_commit(floor_.surface);
  target->busy = 1;
  flush();
  const int64_t out = now_ns();
  for (; floor_.shown_keys < floor_.typed; ++floor_.shown_keys)
    if (floor_.shown_keys < 2) floor_.key_frame[floor_.shown_keys] = out;
  return 1;
}

static void buffer_release(void* data, struct wl_buffer* buffer) {
  (void)buffer;
  ((struct buffer*)data)->busy = 0;
  if (floor_.waiting && draw_keys()) floor_.waiting = 0;
}
static const struct wl_buffer_listener buffer_listener = {buffer_release};

/* Both buffers in one shared-memory file, the second filled once the first frame is out. */
static void make_buffers(void) {
  int fd = memfd_create("wlfloor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 2 * kSize) < 0) fail("cannot make shared memory for the frames");
  uint8_t* data = mmap(NULL, 2 * kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) fail("cannot map shared memory for the frames");
  struct wl_shm_pool* pool = wl_shm_create_pool(floor_.shm, fd, 2 * kSize);
  for (int i = 0; i < 2; ++i) {
    struct buffer* buffer = &floor_.buffers[i];
    buffer->pixels = (uint32_t*)(data + i * kSize);
    buffer->proxy = wl_shm_pool_create_buffer(pool, i * kSize, kWidth, kHeight, kStride, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer->proxy, &buffer_listener, buffer);
  }
  wl_shm_pool_destroy(pool);
  close(fd);
}

static void xdg_surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
  (void)data;
  xdg_surface_ack_configure(surface, serial);
  if (floor_.shown) {
    wl_surface_commit(floor_.surface);
    flush();
    return;
  }
  struct buffer* first = &floor_.buffers[0];
  fill(first->pixels, 0, 0, kWidth, kHeight, kBackground);
  wl_surface_attach(floor_.surface, first->proxy, 0, 0);
  wl_surface_damage_buffer(floor_.surface, 0, 0, kWidth, kHeight);
  wl_surface_commit(floor_.surface);
  first->busy = 1;
  flush();
  floor_.first_frame = now_ns();
  floor_.shown = 1;
  puts("shown");
  fflush(stdout);
  fill(floor_.buffers[1].pixels, 0, 0, kWidth, kHeight, kBackground);
}
static const struct xdg_surface_listener xdg_surface_listener = {xdg_surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                               struct wl_array* states) {
  (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)data, (void)toplevel;
  floor_.done = 1;
}
/* Bound at version 1: the events of later versions never come. */
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure, .close = toplevel_close};

static void wm_base_ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

/* The first occurrence of NEEDLE in [from, end), or NULL. */
static const char* find(const char* from, const char* end, const char* needle) {
  if (from == NULL || from >= end) return NULL;
  return memmem(from, (size_t)(end - from), needle, strlen(needle));
}

static int word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/* The evdev code of the key whose symbols in the keymap TEXT hold Return: the name in the
 * `key <NAME> { ... Return ... }` of its xkb_symbols, then the `<NAME> = CODE;` of its
 * xkb_keycodes, less the 8 that XKB codes add to evdev's. KEY_ENTER when it says nothing. */
static uint32_t return_key_in(const char* text, const char* end) {
  const char* symbols = find(text, end, "xkb_symbols");
  for (const char* key = find(symbols, end, "key"); key != NULL; key = find(key + 3, end, "key")) {
    if (key > text && word_char(key[-1])) continue;
    const char* name = key + 3;
    while (name < end && (*name == ' ' || *name == '\t')) ++name;
    if (name >= end || *name != '<') continue;
    const char* name_end = memchr(name, '>', (size_t)(end - name));
    const char* open = name_end == NULL ? NULL : find(name_end, end, "{");
    const char* close = open == NULL ? NULL : find(open, end, "}");
    if (close == NULL) break;
    int holds_return = 0;
    for (const char* word = find(open, close, "Return"); word != NULL && !holds_return;
         word = find(word + 6, close, "Return"))
      holds_return = !word_char(word[-1]) && !word_char(word[6]);
    if (!holds_return) continue;
    char label[64];
    const size_t length = (size_t)(name_end - name) + 1;
    if (length >= sizeof label) break;
    memcpy(label, name, length);
    label[length] = '\0';
    for (const char* at = find(text, symbols, label); at != NULL; at = find(at + length, symbols, label)) {
      const char* p = at + length;
      while (p < symbols && (*p == ' ' || *p == '\t')) ++p;
      if (p >= symbols || *p != '=') continue;
      ++p;
      while (p < symbols && (*p == ' ' || *p == '\t')) ++p;
      uint32_t code = 0;
      int digits = 0;
      for (; p < symbols && *p >= '0' && *p <= '9' && digits < 6; ++p, ++digits) code = code * 10 + (uint32_t)(*p - '0');
      if (digits > 0 && code >= 8) return code - 8;
    }
    break;
  }
  return KEY_ENTER;
}

static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size) {
  (void)data, (void)keyboard;
  floor_.return_key = KEY_ENTER;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= (64u << 20)) {
    const char* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      floor_.return_key = return_key_in(text, text + size);
      munmap((void*)text, size);
    }
  }
  close(fd);
}

static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface,
                           struct wl_array* keys) {
  (void)data, (void)keyboard, (void)serial, (void)surface, (void)keys;
}
static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface) {
  (void)data, (void)keyboard, (void)serial, (void)surface;
}

static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state) {
  (void)data, (void)keyboard, (void)serial, (void)time;
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || floor_.done) return;
  const int64_t arrived = now_ns();
  if (key == floor_.return_key) {
    floor_.return_at = arrived;
    floor_.done = 1;
    return;
  }
  if (floor_.typed < 2) floor_.key_at[floor_.typed] = arrived;
  ++floor_.typed;
  floor_.waiting = !draw_keys();
}

static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group) {
  (void)data, (void)keyboard, (void)serial, (void)depressed, (void)latched, (void)locked, (void)group;
}
static void keyboard_repeat_info(void* data, struct wl_keyboard* keyboard, int32_t rate, int32_t delay) {
  (void)data, (void)keyboard, (void)rate, (void)delay;
}
static const struct wl_keyboard_listener keyboard_listener = {
    keyboard_keymap, keyboard_enter, keyboard_leave, keyboard_key, keyboard_modifiers, keyboard_repeat_info,
};

/* A keyboard while the seat has one: a virtual keyboard comes and goes with its program. */
static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
  (void)data;
  const int has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && floor_.keyboard == NULL) {
    floor_.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(floor_.keyboard, &keyboard_listener, NULL);
  } else if (!has_keyboard && floor_.keyboard != NULL) {
    if (floor_.seat_version >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
      wl_keyboard_release(floor_.keyboard);
    else
      wl_keyboard_destroy(floor_.keyboard);
    floor_.keyboard = NULL;
  }
}
static void seat_name(void* data, struct wl_seat* seat, const char* name) { (void)data, (void)seat, (void)name; }
static const struct wl_seat_listener seat_listener = {seat_capabilities, seat_name};

static uint32_t lower(uint32_t a, uint32_t b) { return a < b ? a : b; }

static void registry_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    floor_.compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    floor_.shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    floor_.wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(floor_.wm_base, &wm_base_listener, NULL);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && floor_.seat == NULL) {
    floor_.seat_version = lower(version, 5);
    floor_.seat = wl_registry_bind(registry, name, &wl_seat_interface, floor_.seat_version);
    wl_seat_add_listener(floor_.seat, &seat_listener, NULL);
  }
}
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {registry_global, registry_global_remove};

static long peak_kib(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return 0;
  char line[256];
  long kib = 0;
  while (fgets(line, sizeof line, status) != NULL)
    if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  fclose(status);
  return kib;
}

static double span_ms(int64_t from, int64_t to) { return from > 0 && to > 0 ? (to - from) / 1e6 : -1.0; }

int main(int argc, char** argv) {
  char* rest = NULL;
  if (argc != 2 || (floor_.spawned = strtoll(argv[1], &rest, 10)) <= 0 || *rest != '\0') {
    fputs("usage: wlfloor SPAWN_NS\n", stderr);
    return 2;
  }
  floor_.return_key = KEY_ENTER;
  floor_.display = wl_display_connect(NULL);
  if (floor_.display == NULL) fail("cannot connect to the Wayland display");
  struct wl_registry* registry = wl_display_get_registry(floor_.display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  if (wl_display_roundtrip(floor_.display) < 0) fail("the compositor's connection broke");
  if (floor_.compositor == NULL || floor_.shm == NULL || floor_.wm_base == NULL)
    fail("the compositor offers no wl_compositor (version 4), wl_shm or xdg_wm_base");

  floor_.surface = wl_compositor_create_surface(floor_.compositor);
  floor_.xdg_surface = xdg_wm_base_get_xdg_surface(floor_.wm_base, floor_.surface);
  xdg_surface_add_listener(floor_.xdg_surface, &xdg_surface_listener, NULL);
  floor_.toplevel = xdg_surface_get_toplevel(floor_.xdg_surface);
  xdg_toplevel_add_listener(floor_.toplevel, &toplevel_listener, NULL);
  xdg_toplevel_set_app_id(floor_.toplevel, "wlfloor");
  xdg_toplevel_set_title(floor_.toplevel, "wlfloor");
  xdg_toplevel_set_min_size(floor_.toplevel, kWidth, kHeight);
  xdg_toplevel_set_max_size(floor_.toplevel, kWidth, kHeight);
  wl_surface_commit(floor_.surface);  /* no buffer: the compositor answers with the first configure */
  flush();
  make_buffers();  /* while the compositor works out that configure */

  while (!floor_.done)
    if (wl_display_dispatch(floor_.display) < 0) fail("the compositor's connection broke");

  wl_display_disconnect(floor_.display);
  printf("first_frame_ms=%.3f key_to_frame_ms=%.3f vmhwm_kib=%ld key2_to_frame_ms=%.3f return_ns=%lld\n",
         span_ms(floor_.spawned, floor_.first_frame), span_ms(floor_.key_at[0], floor_.key_frame[0]), peak_kib(),
         span_ms(floor_.key_at[1], floor_.key_frame[1]), (long long)floor_.return_at);
  return 0;
}
