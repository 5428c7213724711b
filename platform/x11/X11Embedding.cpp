// The X11 side of the platform layer: embedding the preview in a host's window.

#include "Platform.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Connection
{
    Connection()
        : connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~Connection() { xcb_disconnect(connection); }
    xcb_connection_t *connection;
};

// Queries about foreign windows go through a connection of the layer's own.
xcb_connection_t *connection()
{
    static Connection shared;
    return shared.connection;
}

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return {reply, &std::free};
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QWindow *windowWithId(Platform::WindowHandle id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (window->handle() && window->winId() == id)
            return window;
    }
    return nullptr;
}

} // namespace

bool Platform::clientSize(WindowHandle window, int &width, int &height)
{
    // X window ids have 29 bits; anything larger names no window.
    if (window == 0 || window > 0x1FFFFFFF)
        return false;
    xcb_connection_t *c = connection();
    const auto geometry = owned(xcb_get_geometry_reply(
        c, xcb_get_geometry(c, xcb_drawable_t(window)), nullptr));
    if (!geometry)
        return false;
    width = geometry->width;
    height = geometry->height;
    return true;
}

void Platform::setParent(WindowHandle child, WindowHandle parent)
{
    QWindow *window = windowWithId(child);
    if (!window)
        return;
    // The foreign window stands for the host; it is the child's parent from now on.
    window->setParent(QWindow::fromWinId(WId(parent)));
}

Platform::Message Platform::classify(const void *message)
{
    if (!message)
        return Message::Other;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7F) {
    case XCB_DESTROY_NOTIFY:
        return Message::HostDestroyed;
    case XCB_CLIENT_MESSAGE: {
        // Qt sends itself client messages too; only the window manager's close request counts.
        static const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        static const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->format == 32 && client->type == protocols
            && client->data.data32[0] == deleteWindow)
            return Message::SystemCommand;
        return Message::Other;
    }
    default:
        return Message::Other;
    }
}
