// Starts a program on the current X display, waits until it maps a top-level window of the given title, lets it
// draw, and closes that window as its close box would (WM_DELETE_WINDOW; the benchmark's display has no window
// manager). Prints what the start cost: the seconds from the start to the window mapped, the processor seconds
// the program used from start to end (user + system, to the microsecond: the start's work; a sleep costs none),
// and its peak memory in KiB.
// Usage: startup_timer TITLE PROGRAM [ARGUMENTS...]
#include "CloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

double now()
{
    timespec time = {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

std::string titleOf(Display *display, Window window)
{
    XTextProperty property = {};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char *>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// Waits for the next event up to the deadline; false when the deadline passed.
bool nextEvent(Display *display, XEvent &event, double deadline)
{
    while (!XPending(display)) {
        const double left = deadline - now();
        if (left <= 0)
            return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left * 1000) + 1);
    }
    XNextEvent(display, &event);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_timer TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_timer: no display\n");
        return 1;
    }
    // Watching before the start, so that no map is missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double started = now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror("startup_timer");
        _exit(127);
    }
    if (child < 0) {
        std::perror("startup_timer");
        return 1;
    }

    double shown = 0;
    Window window = 0;
    XEvent event;
    const double limit = started + 30;
    while (!window && nextEvent(display, event, limit)) {
        if (event.type == MapNotify && titleOf(display, event.xmap.window) == argv[1]) {
            shown = now() - started;
            window = event.xmap.window;
        }
    }
    if (window) {
        // The first paint follows the map: time for it, then the close box.
        usleep(200 * 1000);
        sendCloseRequest(display, window);
    } else {
        std::fprintf(stderr, "startup_timer: no window \"%s\" was shown\n", argv[1]);
        kill(child, SIGKILL);
    }

    // A program that does not end after its close is ended, and the run counts as failed.
    int status = 0;
    rusage usage = {};
    pid_t ended = 0;
    for (const double deadline = now() + 10; (ended = wait4(child, &status, WNOHANG, &usage)) == 0;) {
        if (now() > deadline) {
            std::fprintf(stderr, "startup_timer: %s did not end when closed\n", argv[2]);
            kill(child, SIGKILL);
            window = 0;
            ended = wait4(child, &status, 0, &usage);
            break;
        }
        usleep(10 * 1000);
    }
    if (ended != child) {
        std::perror("startup_timer");
        return 1;
    }
    XCloseDisplay(display);
    if (!window)
        return 1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "startup_timer: %s ended with status %d\n", argv[2], status);
        return 1;
    }
    const double processor = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %.6f %ld\n", shown, processor, usage.ru_maxrss);
    return 0;
}
