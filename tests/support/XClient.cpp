/*
 * Drives a second X connection, apart from the one Qt uses, so its windows, messages and grabs
 * reach the server and any window manager as another program's would. Requests with a reply block
 * on it, and the others end in sync(), so each call returns with its effect applied by the server.
 * Replies are freed through owned(), and a failed request reads as a null reply, which the getters
 * turn into an empty, zero or false result.
 */
#include "XClient.h"
#include "XcbReplies.h"

#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <xcb/xfixes.h>

// Connects to the display that DISPLAY names and uses the first screen of its setup; every window
// made here is a child of that screen's root.
XClient::XClient()
    : c(xcb_connect(nullptr, nullptr))
    , screen(xcb_setup_roots_iterator(xcb_get_setup(c)).data)
{
}

XClient::~XClient()
{
    xcb_disconnect(c);
}

quint32 XClient::root() const
{
    return screen->root;
}

quint8 XClient::depth() const
{
    return screen->root_depth;
}

xcb_atom_t XClient::atom(const char *name) const
{
    // Each call is a round trip to the server; nothing is cached.
    return internAtom(c, name);
}

void XClient::sync() const
{
    // GetInputFocus serves only for its reply: the server answers in order, so the reply cannot
    // arrive before every earlier request on this connection has been handled.
    owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

quint32 XClient::createWindow(const QRect &area, quint32 colour, Kind kind)
{
    const xcb_window_t window = xcb_generate_id(c);
    // xcb takes the values in the order of their mask bits, so the back pixel must come before the
    // override-redirect flag.
    const uint32_t values[] = {colour, kind == Unmanaged ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // The position and size are the user's, so that a window manager keeps them.
    uint32_t hints[18] = {1 | 2}; // USPosition | USSize
    // WM_SIZE_HINTS is eighteen 32-bit fields; only the flags word is set and the rest stay zero.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (kind == Dock) {
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
    } else if (kind == Above) {
        const xcb_atom_t state = atom("_NET_WM_STATE_ABOVE");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, 1, &state);
    }
    xcb_map_window(c, window);
    // The window exists on the server when this returns, though a window manager may not have
    // shown it yet.
    sync();
    return window;
}

void XClient::raise(quint32 window)
{
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    sync();
}

bool XClient::waitForViewable(quint32 window, int timeoutMs) const
{
    // Checks every 20 ms, so the default 5000 ms allows about 250 checks, each a round trip; it
    // gives false once a check fails after the deadline.
    const QDeadlineTimer deadline(timeoutMs);
    while (!isViewable(window)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool XClient::isViewable(quint32 window) const
{
    const auto reply = owned(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A failed request, as for a window already destroyed, gives no reply and counts as not
    // viewable.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

QRect XClient::geometry(quint32 window) const
{
    const auto reply = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // Once a window manager has reparented the window into a frame, this position is its offset
    // inside the frame.
    return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
}

QRect XClient::placeOnRoot(quint32 window) const
{
    // Translating the window's origin into root coordinates gives its place on the screen through
    // any frames; the size takes a second request.
    const auto reply = owned(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
    return reply ? QRect(QPoint(reply->dst_x, reply->dst_y), geometry(window).size()) : QRect();
}

quint32 XClient::parentOf(quint32 window) const
{
    const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return tree ? tree->parent : 0;
}

bool XClient::isOverrideRedirect(quint32 window) const
{
    const auto reply = owned(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->override_redirect;
}

QVector<quint32> XClient::viewableTopLevels() const
{
    QVector<quint32> found;
    const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (isViewable(children[i]))
            found << children[i];
    }
    return found;
}

void XClient::sendClientMessage(quint32 to, const char *type, const char *first, quint32 second)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = atom(type);
    event.data.data32[0] = atom(first);
    event.data.data32[1] = second;
    event.data.data32[2] = to;
    // With no event mask and propagation off, the server delivers the event to the client that
    // created the window.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    sync();
}

void XClient::requestClose(quint32 window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_CLOSE_WINDOW");
    event.data.data32[1] = 2; // from a pager or the like, which a window manager obeys
    // Root messages go with the substructure masks, so they reach the client that selects
    // SubstructureRedirect on the root, the window manager.
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    sync();
}

QString XClient::windowManager() const
{
    const auto check = owned(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, screen->root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                         0, 1),
        nullptr));
    // The root's property holds one window id; no property, or a value that is not four bytes
    // long, gives an empty name.
    if (!check || xcb_get_property_value_length(check.get()) != 4)
        return QString();
    const xcb_window_t window = *static_cast<xcb_window_t *>(xcb_get_property_value(check.get()));
    // The length counts 32-bit units, so at most 256 bytes of the name are read; a missing name
    // yields an empty value and so an empty string.
    const auto name = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 64),
        nullptr));
    if (!name)
        return QString();
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}

QImage XClient::image(quint32 window, const QRect &area) const
{
    const auto reply = owned(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // A 24-bit screen hands out 32 bits a pixel, as RGB32 holds them.
    if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return QImage();
    // The QImage wraps the reply's buffer without copying it, and the reply is freed on return, so
    // the copy is what keeps the pixels.
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(),
                  QImage::Format_RGB32)
        .copy();
}

bool XClient::cursorIsBlank() const
{
    // XFixes handles no other request from a client until its version has been queried, so this
    // reply is awaited first.
    owned(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    const auto cursor = owned(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor)
        return false;
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    for (int i = 0; i < xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()); ++i) {
        // Pixels are ARGB, so the top byte is the alpha; any pixel with alpha above zero makes the
        // cursor visible.
        if (pixels[i] >> 24)
            return false;
    }
    return true;
}

int XClient::grabKeyboard(quint32 window)
{
    const auto reply = owned(xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr));
    return reply ? reply->status : -1;
}

int XClient::grabPointer(quint32 window)
{
    const auto reply = owned(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    return reply ? reply->status : -1;
}

void XClient::ungrab()
{
    // Each ungrab has no effect when this connection does not hold that grab.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    sync();
}

bool XClient::inputHeldElsewhere()
{
    // Grabbing the root fails as already grabbed only while another client holds that device; a
    // keyboard taken but a pointer free gives false.
    const bool keyboard = grabKeyboard(screen->root) == XCB_GRAB_STATUS_ALREADY_GRABBED;
    const bool pointer = grabPointer(screen->root) == XCB_GRAB_STATUS_ALREADY_GRABBED;
    ungrab(); // whatever this probe took
    return keyboard && pointer;
}

void XClient::focus(quint32 window)
{
    // If the window later becomes unviewable, the focus reverts to PointerRoot.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}
