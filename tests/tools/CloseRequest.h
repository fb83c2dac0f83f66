#pragma once

#include <X11/Xlib.h>

// Asks `window` to close as its close box would: the window manager's WM_DELETE_WINDOW message. The tests' and the
// benchmark's displays run no window manager, so they send it themselves.
inline bool sendCloseRequest(Display *display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return sent != 0;
}
