// The stopwatch of the start-up benchmark, an X client that waits by events
// only, so that it takes no processor time from the program it measures:
//
//   startup_probe TITLE [COLOUR X Y W H [MARK_COLOUR X Y W H]] -- PROGRAM [ARGUMENT...]
//
// It watches the root window for SubstructureNotify, then starts PROGRAM.
// "On screen" is the MapNotify of a top-level window titled TITLE (exactly).
// It then follows that window's drawing through the DAMAGE extension: after
// each batch of drawing it reads the rectangle X Y W H of the window and the
// start-up is finished once more than 3 of its pixels have the colour
// (RRGGBB); without a colour, once the window has been drawn the first time.
// It prints the milliseconds from start to the window on screen, to the
// finished start-up, and the program's peak resident memory in KiB at the
// finish (VmHWM), then ends the program with SIGTERM (SIGKILL 5 s later if
// it is still there). With a mark rectangle
// it also prints the milliseconds to the first drawing after which that
// rectangle, having shown its colour, shows it no more (a status panel whose
// long progress text has given way to its outcome), or -1.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

const int timeoutMs = 30000;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name)
{
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
        &std::free);
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

long peakKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Probe
{
    bool haveColour = false;
    std::uint32_t colour = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

Probe readRectangle(char* argv[])
{
    Probe p;
    p.haveColour = true;
    p.colour = std::uint32_t(std::strtoul(argv[0], nullptr, 16));
    p.x = std::atoi(argv[1]);
    p.y = std::atoi(argv[2]);
    p.w = std::atoi(argv[3]);
    p.h = std::atoi(argv[4]);
    return p;
}

// Whether the window's rectangle shows more than 3 pixels of the colour; on a
// 24-bit screen the server sends 32-bit pixels 0x00RRGGBB.
bool showsColour(xcb_connection_t* c, xcb_window_t window, const Probe& p)
{
    Reply<xcb_get_image_reply_t> r(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(p.x),
                                          std::int16_t(p.y), std::uint16_t(p.w), std::uint16_t(p.h),
                                          0x00ffffff),
                            nullptr),
        &std::free);
    if (!r)
        return false;
    const int length = xcb_get_image_data_length(r.get());
    const std::uint8_t* data = xcb_get_image_data(r.get());
    int count = 0;
    for (int i = 0; i + 3 < length; i += 4) {
        const std::uint32_t pixel = std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                                    std::uint32_t(data[i + 2]) << 16;
        if (pixel == p.colour)
            ++count;
    }
    return count > 3;
}

int usage()
{
    std::fprintf(stderr, "usage: startup_probe TITLE [RRGGBB X Y W H [RRGGBB X Y W H]] -- PROGRAM "
                         "[ARGUMENT...]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return usage();
    const std::string title = argv[1];
    Probe probe;
    Probe mark;
    int next = 2;
    if (std::strcmp(argv[next], "--") != 0) {
        if (argc < 9)
            return usage();
        probe = readRectangle(argv + 2);
        next = 7;
        if (std::strcmp(argv[next], "--") != 0) {
            if (argc < 14)
                return usage();
            mark = readRectangle(argv + 7);
            next = 12;
        }
    }
    if (std::strcmp(argv[next], "--") != 0 || next + 1 >= argc)
        return usage();
    char** program = argv + next + 1;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 1;
    }
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    Reply<xcb_damage_query_version_reply_t> damageVersion(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr), &std::free);
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageVersion || !damageExt || !damageExt->present) {
        std::fprintf(stderr, "startup_probe: the display has no DAMAGE extension\n");
        return 1;
    }
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the selection is in force before the program starts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        execvp(program[0], program);
        std::perror("startup_probe: exec");
        _exit(127);
    }
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));

    double mapped = -1, finished = -1, marked = -1;
    bool markShown = false;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_damage_damage_t damage = XCB_NONE;
    const auto finish = [&] {
        finished = nowMs() - start;
    };
    while (finished < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {pidFd, POLLIN, 0}};
            const int ready = poll(fds, pidFd >= 0 ? 2 : 1, timeoutMs);
            if (ready <= 0 || (fds[1].revents & POLLIN))
                break; // timed out, or the program ended
            continue;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && window == XCB_WINDOW_NONE) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            std::string name = property(c, map->window, netWmName);
            if (name.empty())
                name = property(c, map->window, XCB_ATOM_WM_NAME);
            if (name == title) {
                mapped = nowMs() - start;
                window = map->window;
                damage = xcb_generate_id(c);
                xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
                if (probe.haveColour && showsColour(c, window, probe))
                    finish();
            }
        } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY && damage != XCB_NONE) {
            xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
            if (mark.haveColour && marked < 0) {
                const bool shows = showsColour(c, window, mark);
                if (markShown && !shows)
                    marked = nowMs() - start;
                markShown = markShown || shows;
            }
            if (!probe.haveColour || showsColour(c, window, probe))
                finish();
        }
        std::free(event);
    }

    const long peak = peakKib(pid);
    kill(pid, SIGTERM);
    // A program that has not ended 5 s after SIGTERM is killed: under Wine,
    // a program through the Windows tests' database client (which forwards
    // to the Linux one) can catch it and never end.
    pollfd ended = {pidFd, POLLIN, 0};
    if (pidFd >= 0 && poll(&ended, 1, 5000) == 0)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    xcb_disconnect(c);
    if (finished < 0) {
        std::fprintf(stderr, "startup_probe: %s %s\n", program[0],
                     mapped < 0 ? "showed no window titled so" : "never finished its start-up");
        return 1;
    }
    if (mark.haveColour)
        std::printf("%.1f %.1f %ld %.1f\n", mapped, finished, peak, marked);
    else
        std::printf("%.1f %.1f %ld\n", mapped, finished, peak);
    return 0;
}
