#ifndef X11NATIVE_H
#define X11NATIVE_H

// What the X11 layer's parts share: Qt's own connection and the windows Qt has on it.

#include "Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace X11Native {

// Every request goes to the X server that Qt is connected to, which may be another than
// $DISPLAY names: Qt's -display option picks it. Null off X11.
inline xcb_connection_t *connection()
{
    return QX11Info::connection();
}

// xcb hands out replies that the caller frees; this frees them at scope end.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return {reply, &std::free};
}

inline QWindow *windowWithId(Platform::WindowHandle id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (window->handle() && window->winId() == id)
            return window;
    }
    return nullptr;
}

// Off X11 (Qt's offscreen platform in the tests) there are no X windows to work on.
inline bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The one object of its kind that looks after some of the application's windows. It belongs to
// the application object, so it goes only after every widget and window.
template <typename Keeper>
Keeper &applicationKeeper()
{
    static QPointer<Keeper> instance;
    if (!instance)
        instance = new Keeper(QCoreApplication::instance());
    return *instance;
}

} // namespace X11Native

#endif
