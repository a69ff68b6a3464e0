/* xfloor: the least a dialog can do under xwatch, so the figures of the real tools can be read
 * against what the X server and the watcher cost by themselves. A 751 x 458 window (the size of
 * edita's) that fills itself when exposed, draws one small rectangle per key and exits on
 * Return, printing nothing but a newline.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fputs("xfloor: cannot open the display\n", stderr);
    return 1;
  }
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 264, 171, 751, 458, 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  unsigned long pid = (unsigned long)getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (unsigned char*)&pid, 1);
  XSelectInput(display, window, ExposureMask | KeyPressMask);
  GC gc = XCreateGC(display, window, 0, NULL);
  XMapWindow(display, window);
  int typed = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XSetForeground(display, gc, 0x3C3C3C);
      XFillRectangle(display, window, gc, 0, 0, 751, 458);
    } else if (event.type == KeyPress) {
      KeySym keysym = XLookupKeysym(&event.xkey, 0);
      if (keysym == XK_Return) break;
      XSetForeground(display, gc, 0xFFFFFF);
      XFillRectangle(display, window, gc, 20 + 12 * (typed++ % 50), 40, 10, 18);
      XFlush(display);
    }
  }
  XCloseDisplay(display);
  puts("");
  return 0;
}
