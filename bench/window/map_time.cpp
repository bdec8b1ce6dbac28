// How long a program takes to put its window on screen.
//
//   murrowen-map-time [--maps FILE] CMD [ARG ...]
//
// Starts CMD on the current X display and prints the milliseconds from the start to the
// MapNotify of the first top-level window (a child of the root that is not override-redirect),
// then ends CMD. With --maps, CMD's /proc/PID/maps as it stood at the map is copied to FILE
// first (CMD is stopped meanwhile), to compare what two programs had loaded by then. A second
// figure is the processor time CMD had used by then (all its threads, user and system): on a busy
// machine it moves far less than the time on the clock. Run it on a display of its own with no
// window manager, so that the map is the program's own and no other client's.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    const char* mapsFile = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--maps") == 0) {
        mapsFile = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: murrowen-map-time [--maps FILE] CMD [ARG ...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so the server has the mask before the program can map anything.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    double ms = -1;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    const auto deadline = start + std::chrono::seconds(20);
    while (ms < 0 && std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&free)> own(e, &free);
            if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (m->event != root || m->override_redirect) continue;
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
        if (ms >= 0 || xcb_connection_has_error(c)) break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "%s ended before it showed a window\n", argv[1]);
            return 1;
        }
        poll(&p, 1, 10);
    }
    // Stopped at once, so that the processor time is the time to the map.
    if (mapsFile && ms >= 0) {
        kill(child, SIGSTOP);
        std::ifstream maps("/proc/" + std::to_string(child) + "/maps");
        std::ofstream(mapsFile) << maps.rdbuf();
    }
    kill(child, SIGKILL);
    rusage used{};
    wait4(child, nullptr, 0, &used);
    const double cpuMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                         (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    xcb_disconnect(c);
    if (ms < 0) {
        std::fprintf(stderr, "no window from %s\n", argv[1]);
        return 1;
    }
    std::printf("%.1f %.1f\n", ms, cpuMs);
    return 0;
}
