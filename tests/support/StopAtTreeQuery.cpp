// Loaded into a test's child process with LD_PRELOAD, this stops the process (SIGSTOP) once, as
// it is about to ask the X server for the tree of the window that KELVRA_STOP_AT_TREE_OF names
// (a decimal id). Qt asks for trees without waiting on errors, through
// xcb_query_tree_unchecked, as it walks up from one of its windows to the window manager's
// frame to learn the frame's margins. The test goes on with the process stopped there and
// resumes it with SIGCONT.

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <signal.h>

namespace {

std::atomic<bool> stopped{false};

bool stopsAt(xcb_window_t window)
{
    const char *at = std::getenv("KELVRA_STOP_AT_TREE_OF");
    return at && std::strtoul(at, nullptr, 10) == window;
}

} // namespace

extern "C" xcb_query_tree_cookie_t xcb_query_tree_unchecked(xcb_connection_t *connection,
                                                             xcb_window_t window)
{
    static const auto real = reinterpret_cast<xcb_query_tree_cookie_t (*)(
        xcb_connection_t *, xcb_window_t)>(dlsym(RTLD_NEXT, "xcb_query_tree_unchecked"));
    if (stopsAt(window) && !stopped.exchange(true))
        raise(SIGSTOP);
    return real(connection, window);
}
