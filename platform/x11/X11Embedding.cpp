// The X11 side of the platform layer: embedding the preview in a host's window.

#include "Platform.h"
#include "X11Native.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using X11Native::connection;
using X11Native::owned;
using X11Native::windowWithId;

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Holds the hosts of embedded windows and watches over those windows. A host stands in its
// child's parent chain, so it must outlive the child's window, which the child's widget
// deletes in its own destructor: this object belongs to the application object and goes
// only after every widget.
//
// When a host destroys its window, the X server destroys the embedded one with it before Qt
// hears of it: closing the preview still unmaps it, and a paint or the teardown may still
// draw on it or destroy it. Qt may also be walking up from it to the window manager's frame
// of the host, to learn its frame margins, and that frame goes with the host. From then on
// such requests can only fail, and harmlessly, so their errors are dropped here instead of
// being printed as Qt's warnings.
class Embedding : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit Embedding(QCoreApplication *application)
        : QObject(application)
    {
        application->installNativeEventFilter(this);
    }

    void embed(QWindow *child, Platform::WindowHandle parent)
    {
        QWindow *host = QWindow::fromWinId(WId(parent));
        static_cast<QObject *>(host)->setParent(this);
        embedded.insert(xcb_window_t(child->winId()));
        child->setParent(host);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7F) {
        case 0:
            return followsDestruction(*static_cast<const xcb_generic_error_t *>(message));
        case XCB_DESTROY_NOTIFY:
            // The embedded window goes only with its host.
            hostGone = hostGone
                || embedded.contains(
                    static_cast<const xcb_destroy_notify_event_t *>(message)->window);
            return false;
        default:
            return false;
        }
    }

private:
    // Whatever window the error names: the embedded one, its host, or an ancestor of the host.
    // A paint that raced the host's destruction made its graphics context on the dead window;
    // the context never came to be, so every later use of it fails as well.
    bool followsDestruction(const xcb_generic_error_t &error) const
    {
        switch (error.error_code) {
        case XCB_WINDOW:
        case XCB_DRAWABLE:
        case XCB_G_CONTEXT:
            return hostGone;
        default:
            return false;
        }
    }

    QSet<xcb_window_t> embedded;
    bool hostGone = false;
};

} // namespace

bool Platform::canHost(WindowHandle window)
{
    xcb_connection_t *c = connection();
    // X window ids have 29 bits; anything larger names no window.
    if (!c || window == 0 || window > 0x1FFFFFFF)
        return false;
    // The attributes also tell a window from a pixmap, whose geometry alone would answer.
    const auto attributes = owned(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr));
    const auto tree
        = owned(xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window)), nullptr));
    // An input-only window shows nothing, and a preview in a root window would stand over
    // the whole screen, out of reach of every host.
    return attributes && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && tree
        && tree->root != window;
}

bool Platform::clientSize(WindowHandle window, int &width, int &height)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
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
    if (window && X11Native::onX11())
        X11Native::applicationKeeper<Embedding>().embed(window, parent);
}

bool Platform::isChildOf(WindowHandle child, WindowHandle parent)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // Answered after Qt's reparent request, which went first on the same connection.
    const auto tree
        = owned(xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(child)), nullptr));
    return tree && tree->parent == parent;
}

Platform::Message Platform::classify(const void *message)
{
    if (!message)
        return Message::Other;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7F) {
    case XCB_DESTROY_NOTIFY: {
        // The window's own destruction; one of its children going would not count.
        const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
        return destroy->window == destroy->event ? Message::HostDestroyed : Message::Other;
    }
    case XCB_CLIENT_MESSAGE: {
        // Qt sends itself client messages too; only the window manager's close request counts.
        static const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        static const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (protocols != XCB_ATOM_NONE && client->format == 32 && client->type == protocols
            && client->data.data32[0] == deleteWindow)
            return Message::SystemCommand;
        return Message::Other;
    }
    default:
        return Message::Other;
    }
}
