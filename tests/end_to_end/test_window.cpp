// glorp-test-window WIDTH HEIGHT X Y [input-only]: maps a plain window of that
// size at that place, the way XScreenSaver makes one for a screen saver to
// draw in, prints its id in hexadecimal and keeps it until the process is
// ended. With input-only the window is one nothing can be drawn in.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool inputOnly = argc == 6 && std::strcmp(argv[5], "input-only") == 0;
    if (argc != 5 && !inputOnly) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT X Y [input-only]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const int screen = DefaultScreen(display);
    // Red, so that any part the screen saver leaves undrawn shows.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0xFF0000;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), std::atoi(argv[3]), std::atoi(argv[4]),
        static_cast<unsigned>(std::atoi(argv[1])), static_cast<unsigned>(std::atoi(argv[2])), 0,
        inputOnly ? 0 : CopyFromParent, inputOnly ? InputOnly : InputOutput, CopyFromParent,
        inputOnly ? CWOverrideRedirect : CWBackPixel | CWOverrideRedirect, &attributes);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("0x%lx\n", window);
            std::fflush(stdout);
        }
    }
}
