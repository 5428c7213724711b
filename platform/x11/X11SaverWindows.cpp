// The X11 side of the platform layer: the saver's windows over the whole desktop.

#include "Platform.h"
#include "X11Native.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

using X11Native::connection;
using X11Native::owned;

// A window manager decides the stacking of the windows it manages, and some put a panel or
// an always-on-top window over a full-screen one; input over those goes to them. So the
// saver's windows are ones no window manager manages (override-redirect), raised again
// whenever another window comes up or moves in the stacking, and the first of them to show
// holds the keyboard and the pointer, with a blank cursor: every key, button and move on the
// desktop reaches the saver, and the server shows no pointer anywhere.
//
// The grabs use owner events, so that input over any saver window still goes to that window
// and the moves count on the screen where they happen. A grab another client holds (an open
// menu, say) is tried again for a while; meanwhile the saver runs, and input that reaches
// its windows still counts.
class SaverWindows : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit SaverWindows(QCoreApplication *application)
        : QObject(application)
    {
        application->installNativeEventFilter(this);
        retry.setInterval(retryInterval);
        connect(&retry, &QTimer::timeout, this, &SaverWindows::grab);
        raiseSoon.setSingleShot(true);
        connect(&raiseSoon, &QTimer::timeout, this, &SaverWindows::raise);
    }

    void add(QWindow *window)
    {
        window->setFlags(window->flags() | Qt::X11BypassWindowManagerHint);
        windows.append(window);
        connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
            if (visible)
                shown(window);
            else
                release();
        });
    }

    // The watch on the root window is this object's alone (Qt selects none of its
    // substructure), so its events stop here.
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (!fromRootWatch(event))
            return false;
        if (!ended && comesUp(event))
            raiseSoon.start(); // once for a burst of changes
        return true;
    }

private:
    static constexpr int retryInterval = 50; // ms
    static constexpr int retryTime = 5000; // ms from the first try

    void shown(QWindow *window)
    {
        if (ended)
            return;
        watchRoot(window);
        raise();
        if (!grabWindow) {
            grabWindow = window;
            grabDeadline = QDeadlineTimer(retryTime);
            grab();
        }
    }

    // From the first saver window's hiding on, the saver is ending: nothing is held or raised.
    void release()
    {
        ended = true;
        retry.stop();
        raiseSoon.stop();
        xcb_connection_t *c = connection();
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }

    // Other top-levels' mapping, restacking and circulation show on the root window.
    void watchRoot(QWindow *window)
    {
        if (root != XCB_WINDOW_NONE)
            return;
        xcb_connection_t *c = connection();
        const auto geometry = owned(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window->winId())), nullptr));
        if (!geometry)
            return;
        root = geometry->root;
        // Qt listens on the root window too; its events stay selected.
        const auto attributes = owned(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
        const uint32_t events[]
            = {(attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, events);
    }

    // What the watch on the root window brings: each of these events names first the window
    // it is reported to, then the window it is about.
    bool fromRootWatch(const xcb_generic_event_t *event) const
    {
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            return root != XCB_WINDOW_NONE && notify->event == root && notify->window != root;
        }
        default:
            return false;
        }
    }

    // Another top-level window mapped, restacked or circulated: it may stand over the saver.
    bool comesUp(const xcb_generic_event_t *event) const
    {
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            return !isSaverWindow(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
        default:
            return false;
        }
    }

    bool isSaverWindow(xcb_window_t id) const
    {
        for (const QPointer<QWindow> &window : windows) {
            if (window && window->handle() && window->winId() == id)
                return true;
        }
        return false;
    }

    void raise()
    {
        xcb_connection_t *c = connection();
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        for (const QPointer<QWindow> &window : qAsConst(windows)) {
            if (window && window->isVisible())
                xcb_configure_window(c, xcb_window_t(window->winId()),
                                     XCB_CONFIG_WINDOW_STACK_MODE, above);
        }
        xcb_flush(c);
    }

    void grab()
    {
        if (!grabWindow)
            return;
        xcb_connection_t *c = connection();
        const xcb_window_t window = xcb_window_t(grabWindow->winId());
        if (!keyboardHeld) {
            const auto reply = owned(xcb_grab_keyboard_reply(
                c,
                xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                  XCB_GRAB_MODE_ASYNC),
                nullptr));
            keyboardHeld = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (!pointerHeld) {
            const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                | XCB_EVENT_MASK_POINTER_MOTION;
            const auto reply = owned(xcb_grab_pointer_reply(
                c,
                xcb_grab_pointer(c, 1, window, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                 XCB_WINDOW_NONE, blankCursor(window), XCB_CURRENT_TIME),
                nullptr));
            pointerHeld = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        // Without the grabs the saver still runs: only input over its windows reaches it.
        if ((keyboardHeld && pointerHeld) || grabDeadline.hasExpired())
            retry.stop();
        else if (!retry.isActive())
            retry.start();
    }

    // The cursor the server shows while the pointer is held: one pixel, all of it masked out.
    xcb_cursor_t blankCursor(xcb_window_t window)
    {
        if (cursor != XCB_CURSOR_NONE)
            return cursor;
        xcb_connection_t *c = connection();
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 1, pixmap, window, 1, 1);
        const xcb_gcontext_t context = xcb_generate_id(c);
        const uint32_t clear[] = {0};
        xcb_create_gc(c, context, pixmap, XCB_GC_FOREGROUND, clear);
        const xcb_rectangle_t pixel = {0, 0, 1, 1};
        xcb_poly_fill_rectangle(c, pixmap, context, 1, &pixel);
        xcb_free_gc(c, context);
        cursor = xcb_generate_id(c);
        xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(c, pixmap);
        return cursor;
    }

    QVector<QPointer<QWindow>> windows;
    QPointer<QWindow> grabWindow;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_cursor_t cursor = XCB_CURSOR_NONE;
    bool keyboardHeld = false;
    bool pointerHeld = false;
    bool ended = false;
    QDeadlineTimer grabDeadline;
    QTimer retry;
    QTimer raiseSoon;
};

} // namespace

void Platform::coverDesktop(WindowHandle window)
{
    QWindow *saverWindow = X11Native::windowWithId(window);
    if (saverWindow && X11Native::onX11())
        X11Native::applicationKeeper<SaverWindows>().add(saverWindow);
}
