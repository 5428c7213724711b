// The X11 side of the platform layer: start-up and the saver-running switch.

#include "Platform.h"
#include "TerminationWatcher.h"

#include <QGuiApplication>
#include <QIcon>
#include <QX11Info>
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

// Whether the X server's own screen saver is held off. The server counts the suspension per
// client and drops it when the client disconnects, also when it is killed.
bool suspended = false;

// A request of an extension the server lacks breaks the whole connection, Qt's windows with it.
bool hasScreenSaverExtension(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *extension
        = xcb_get_extension_data(connection, &xcb_screensaver_id);
    return extension && extension->present;
}

} // namespace

// The resources live in a static library, whose unreferenced objects the linker leaves out;
// this reference keeps the icon in the executable. It must stand outside every namespace.
static void keepResources()
{
    Q_INIT_RESOURCE(Kelvra);
}

void Platform::prepareApplication()
{
    keepResources();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Kelvra.png")));
    new TerminationWatcher(QCoreApplication::instance());
}

void Platform::setSaverRunning(bool running)
{
    // Qt's own connection, so that the server held off is the one the windows are on. Like
    // the system setting it stands for, one "off" ends the running state. A server without
    // its own screen saver has nothing to hold off.
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || running == suspended || !hasScreenSaverExtension(connection))
        return;
    xcb_screensaver_suspend(connection, running ? 1 : 0);
    xcb_flush(connection);
    suspended = running;
}
