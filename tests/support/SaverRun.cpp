/*
 * Drives one copy of the saver in a temporary directory and inspects it from outside. SaverRun
 * copies the executable beside a private Kelvra.ini, starts it with chosen arguments, and polls
 * the ini file or xdotool until flags or visible windows appear; the destructor kills a process
 * still running. Display wraps xdotool, xprop, xrandr and direct xcb connections to read and move
 * the pointer, read window geometry and properties, lay out dummy screens, and confirm with a ping
 * that a window's owner has handled earlier events. Each wait polls against a QDeadlineTimer with
 * a short sleep.
 */
#include "SaverRun.h"
#include "XcbReplies.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QSize>
#include <QThread>


SaverRun::SaverRun()
{
    // The copy lives in dir, which is the same directory iniPath points into, so the ini beside
    // this executable is this run's alone.
    QFile::copy(QStringLiteral(KELVRA_EXECUTABLE), directory() + QStringLiteral("/Kelvra.scr"));
    saver.setProgram(directory() + QStringLiteral("/Kelvra.scr"));
    saver.setWorkingDirectory(directory());
    // Output and error stay apart, so standardError returns only what the saver wrote to stderr.
    saver.setProcessChannelMode(QProcess::SeparateChannels);
}

SaverRun::~SaverRun()
{
    if (saver.state() != QProcess::NotRunning) {
        // Waiting up to 5 s after the kill lets the process end before the temporary directory
        // holding its executable is removed.
        saver.kill();
        saver.waitForFinished(5000);
    }
}

QString SaverRun::directory() const
{
    return dir.path();
}

QString SaverRun::iniPath() const
{
    return directory() + QStringLiteral("/Kelvra.ini");
}

QString SaverRun::flag(const QString &key) const
{
    // Each call opens the file anew, so a value written since the last call is seen; a missing
    // file or key gives an invalid QVariant, whose text is empty.
    const QSettings settings(iniPath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

void SaverRun::writeIni(const QStringList &lines) const
{
    QFile file(iniPath());
    // Truncate drops earlier content, and keys under [General] are top-level keys to QSettings,
    // which is how flag reads them.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[General]\n");
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
}

void SaverRun::start(const QStringList &arguments, bool displayOption)
{
    QStringList all = arguments;
    // DISPLAY is read before it is removed, so the child learns the display only from the
    // argument: with DISPLAY :99 the arguments become "-display", ":99" followed by the given
    // ones.
    if (displayOption) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        all = QStringList{QStringLiteral("-display"), environment.value(QStringLiteral("DISPLAY"))}
            + arguments;
        environment.remove(QStringLiteral("DISPLAY"));
        saver.setProcessEnvironment(environment);
    }
    saver.setArguments(all);
    saver.start();
    saver.waitForStarted(5000);
}

bool SaverRun::waitForFlag(const QString &key, const QString &text, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // flag rereads the file each pass, and the condition is checked before the deadline, so even a
    // zero timeout tests it once.
    while (flag(key) != text) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

quint32 SaverRun::waitForWindow(int timeoutMs) const
{
    // value(0) gives 0 when waitForWindows returns an empty list after a time-out.
    return waitForWindows(1, timeoutMs).value(0);
}

QList<quint32> SaverRun::waitForWindows(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // --onlyvisible leaves out unmapped windows, so a window counts only once it is shown.
        const QByteArray found = Display::xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid())});
        QList<quint32> ids;
        for (const QByteArray &line : found.split('\n')) {
            // toUInt gives 0 for blank or non-numeric lines, such as the trailing empty one, so
            // they are skipped.
            if (const quint32 id = line.trimmed().toUInt())
                ids.append(id);
        }
        // Reaching count returns every id found, extra ones included.
        if (ids.size() >= count)
            return ids;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

bool SaverRun::waitForExit(int timeoutMs)
{
    // An already finished process counts as exited without waiting.
    return saver.state() == QProcess::NotRunning || saver.waitForFinished(timeoutMs);
}

bool SaverRun::isRunning() const
{
    return saver.state() != QProcess::NotRunning;
}

int SaverRun::exitCode() const
{
    return saver.exitCode();
}

QProcess::ExitStatus SaverRun::exitStatus() const
{
    return saver.exitStatus();
}

QByteArray SaverRun::standardError()
{
    return saver.readAllStandardError();
}

qint64 SaverRun::pid() const
{
    return saver.processId();
}

QProcess &SaverRun::process()
{
    return saver;
}

QByteArray Display::xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

QPoint Display::pointer()
{
    // A connection of its own per call; the pointer is queried against the first screen's root.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto reply = owned(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, screen->root), nullptr));
    // (-1, -1) stands for a missing reply.
    const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    xcb_disconnect(connection);
    return at;
}

// xdotool's --sync waits for a move, and there is none to wait for when the pointer is
// there already.
void Display::movePointer(const QPoint &to)
{
    if (pointer() != to)
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()),
                 QString::number(to.y())});
}

QRect Display::windowGeometry(quint32 window)
{
    // Lines such as "X=0", "WIDTH=1920".
    QHash<QByteArray, int> values;
    // --shell prints KEY=value lines; a key that never appears reads as 0 through QHash::value.
    const QByteArray shell = xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    for (const QByteArray &line : shell.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        // Lines without exactly one '=' are ignored.
        if (pair.size() == 2)
            values.insert(pair[0], pair[1].toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

QString Display::properties(quint32 window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window)});
    xprop.waitForFinished(10000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

void Display::setScreens(const QList<QSize> &sizes)
{
    QStringList layout;
    int x = 0;
    // All 16 DUMMYn outputs go into one xrandr call: the first sizes.size() get a mode and the
    // rest are switched off; e.g. 1920x1080 then 1280x1024 put DUMMY0 at 0x0, DUMMY1 at 1920x0,
    // and DUMMY2 to DUMMY15 off.
    for (int output = 0; output < 16; ++output) {
        const QString name = QStringLiteral("DUMMY%1").arg(output);
        layout << QStringLiteral("--output") << name;
        if (output >= sizes.size()) {
            layout << QStringLiteral("--off");
            continue;
        }
        const QSize size = sizes.at(output);
        const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // The mode may not be on the output's list yet; adding it twice is harmless.
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), name, mode});
        layout << QStringLiteral("--mode") << mode << QStringLiteral("--pos")
               << QStringLiteral("%1x0").arg(x);
        // x sums the widths so far, which lines the screens up along the top edge.
        x += size.width();
    }
    QProcess::execute(QStringLiteral("xrandr"), layout);
    // A client started right after the change can still find the old layout; wait until the
    // server lists the new monitors.
    const QByteArray expected = "Monitors: " + QByteArray::number(sizes.size()) + '\n';
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QProcess query;
        query.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
        query.waitForFinished(5000);
        // The output opens with the monitor count, so a matching first line shows the new layout
        // is in place; after 5 s the function returns either way.
        if (query.readAllStandardOutput().startsWith(expected))
            return;
        QThread::msleep(20);
    }
}

bool Display::roundTrip(quint32 window, int timeoutMs)
{
    // A fresh token per call keeps a late answer to an earlier ping from being taken for this one.
    static quint32 token = 0;
    ++token;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Qt sends its answer to the root window for structure listeners.
    const uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // Selecting StructureNotify on the root lets this connection receive the answer sent there.
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, rootEvents);
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");

    // The ping carries _NET_WM_PING, the token and the window in data32[0..2]; sent with an empty
    // event mask, it goes to the client that created the window.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = ping;
    event.data.data32[1] = token;
    event.data.data32[2] = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    // Flushing pushes the request out before polling begins.
    xcb_flush(connection);

    bool answered = false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!answered && !deadline.hasExpired()) {
        const auto received = owned(xcb_poll_for_event(connection));
        if (!received) {
            QThread::msleep(5);
            continue;
        }
        const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(received.get());
        // Masking with 0x7F clears the bit that marks events sent with SendEvent, which is how the
        // answer arrives; both ping and token must match.
        answered = (received->response_type & 0x7F) == XCB_CLIENT_MESSAGE
            && answer->data.data32[0] == ping && answer->data.data32[1] == token;
    }
    xcb_disconnect(connection);
    return answered;
}
