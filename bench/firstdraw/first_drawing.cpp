// Tells when a program first draws on the X screen, for bench/first-paint.sh: started before
// the program, it prints "ready" once it watches, then, at the first drawing after a window was
// mapped, the time of that drawing (seconds since the epoch, to the microsecond), and ends.
//   first_drawing
// The program measured logs nothing for it: Qt's painting log writes a line for every widget
// painted, so timing by it slows a window of many widgets more than a window of a few. The time
// is the X server's own, taken as it drew (in milliseconds), and carried over to the wall clock:
// a late wake-up of this watcher on a busy machine is not counted.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

struct TFree {
    void operator()(void *Pointer) const { std::free(Pointer); }
};

double Seconds(clockid_t Clock)
{
    timespec now{};
    clock_gettime(Clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// When the server drew, on the wall clock: its time counts the monotonic clock's milliseconds,
// in 32 bits.
double DrawnAt(std::uint32_t ServerMs)
{
    const double now = Seconds(CLOCK_REALTIME);
    const auto nowMs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(Seconds(CLOCK_MONOTONIC) * 1000.0));
    const std::uint32_t ago = nowMs - ServerMs;
    // A server with a clock of its own (not this machine's) gives no usable time: then now.
    return ago < 60000 ? now - ago / 1000.0 : now;
}

} // namespace

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("first_drawing: no X display\n", stderr);
        return 2;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fputs("first_drawing: the X server has no DAMAGE extension\n", stderr);
        return 2;
    }
    std::unique_ptr<xcb_damage_query_version_reply_t, TFree> version(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Windows draw into the screen's pixels, so the root's damage is every drawing on the screen.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    xcb_damage_create(connection, xcb_generate_id(connection), root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // Once this is answered the server has both requests.
    std::unique_ptr<xcb_get_input_focus_reply_t, TFree> synced(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::fflush(stdout);

    // What is drawn before a window is mapped is no program's window: the screen repainted
    // where the last program's window was, for one.
    bool mapped = false;
    while (std::unique_ptr<xcb_generic_event_t, TFree> event{xcb_wait_for_event(connection)}) {
        const unsigned type = event->response_type & 0x7fU;
        if (type == XCB_MAP_NOTIFY) {
            mapped = true;
        } else if (mapped && type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto *drawn = reinterpret_cast<const xcb_damage_notify_event_t *>(event.get());
            std::printf("%.6f\n", DrawnAt(drawn->timestamp));
            return 0;
        }
    }
    std::fputs("first_drawing: the X connection ended\n", stderr);
    return 1;
}
