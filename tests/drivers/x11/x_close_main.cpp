// x_close TITLE: what a window manager's close button does, for the window
// tests on an X server without one. Sends WM_DELETE_WINDOW to every
// top-level window (and child of one) whose name begins with TITLE. Exit
// status 0 when a window got it, 1 when none is named so, 2 without a
// display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

int close_named(Display* display, Window window, const char* title, int depth) {
    int closed = 0;
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        if (std::strncmp(name, title, std::strlen(title)) == 0) {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] =
                static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            closed = 1;
        }
        XFree(name);
    }
    if (depth == 0) return closed;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            closed |= close_named(display, children[i], title, depth - 1);
        }
        if (children != nullptr) XFree(children);
    }
    return closed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    int closed = close_named(display, DefaultRootWindow(display), argv[1], 2);
    XFlush(display);
    XCloseDisplay(display);
    return closed != 0 ? 0 : 1;
}
