// The X11 side of the platform layer: start-up and the saver-running switch.

#include "Platform.h"
#include "TerminationWatcher.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace {

// The saver paints with the raster engine alone. Unless told otherwise, Qt's X11 plugin loads
// the OpenGL stack at start-up, which doubles the process's memory and slows its start; it has
// to be told before the application object exists, hence at static initialisation.
void leaveOpenGlUnloaded()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
Q_CONSTRUCTOR_FUNCTION(leaveOpenGlUnloaded)

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Holds the X server's own screen saver off while it is open: the server counts the
// suspension per client and drops it when the client disconnects, also when it is killed.
xcb_connection_t *suspendingConnection = nullptr;

} // namespace

void Platform::prepareApplication()
{
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kelvra.png")));
    new TerminationWatcher(QCoreApplication::instance());
}

void Platform::setSaverRunning(bool running)
{
    if (!onX11())
        return;
    if (running) {
        if (!suspendingConnection)
            suspendingConnection = xcb_connect(nullptr, nullptr);
        xcb_screensaver_suspend(suspendingConnection, 1);
        xcb_flush(suspendingConnection);
    } else if (suspendingConnection) {
        // Like the system setting it stands for, one "off" ends the running state.
        xcb_disconnect(suspendingConnection);
        suspendingConnection = nullptr;
    }
}
