// Keeping a window below the others, which SDL2 has no call for: on X11 the
// window manager is asked through the _NET_WM_STATE_BELOW hint. Apart from
// window.cpp because the X11 headers' macros clash with engine names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng::detail {

bool keep_window_below(SDL_Window* window, bool below) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = info.info.x11.window;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = below ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_BELOW", False));
  e.xclient.data.l[2] = 0;
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
  return true;
#else
  (void)window;
  (void)below;
  return false;
#endif
}

// A window mapped with _NET_WM_USER_TIME 0 is one the window manager should
// not activate; SDL2's own hint for this is not read by its X11 driver. Must
// be set while the window is still unmapped.
bool ask_no_initial_focus(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const long zero = 0;
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&zero), 1);
  XFlush(display);
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace eng::detail
