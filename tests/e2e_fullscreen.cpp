// The real Kelvra.scr in its full-screen mode, on the test X server, driven by real input.

#include "SaverRun.h"
#include "XClient.h"
#include "XcbReplies.h"

#include <QtTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <sys/stat.h>


namespace {

const QRect firstScreen(0, 0, 1920, 1080);
const QRect secondScreen(1920, 0, 1280, 1024);

void xdotool(const QString &arguments)
{
    Display::xdotool(arguments.split(QLatin1Char(' ')));
}

// The line of xprop's output that gives the property, or an empty string.
QString propertyLine(const QString &properties, const QString &name)
{
    for (const QString &line : properties.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char('(')))
            return line;
    }
    return QString();
}

// The X server's own screen saver, as MIT-SCREEN-SAVER reports it.
struct ServerSaver
{
    int state = -1;
    quint32 idleMs = 0;
};

ServerSaver serverSaver()
{
    ServerSaver saver;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto info = owned(xcb_screensaver_query_info_reply(
        connection, xcb_screensaver_query_info(connection, screen->root), nullptr));
    if (info) {
        saver.state = info->state;
        saver.idleMs = info->ms_since_user_input;
    }
    xcb_disconnect(connection);
    return saver;
}

} // namespace

class e2e_fullscreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneWindowPerScreen();
    void twelfthMoveEnds();
    void inputEndsTheSaver_data();
    void inputEndsTheSaver();
    void inputThatDoesNotEnd_data();
    void inputThatDoesNotEnd();
    void terminationSignalEndsNormally();
    void serverSaverHeldOff_data();
    void serverSaverHeldOff();
    void unwritableFlags_data();
    void unwritableFlags();

private:
    // Starts "/s" with the pointer already where the first window will appear; with
    // `displayOption`, the display is named by Qt's -display option instead of DISPLAY.
    void startSaver(SaverRun &run, int windows, bool displayOption = false);
    void endsNormally(SaverRun &run);
};

void e2e_fullscreen::init()
{
    Display::setScreens({firstScreen.size(), secondScreen.size()});
    Display::movePointer(QPoint(100, 100));
}

void e2e_fullscreen::cleanup()
{
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("off")});
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
    xdotool(QStringLiteral("mouseup 1"));
    xdotool(QStringLiteral("keyup a"));
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
}

void e2e_fullscreen::startSaver(SaverRun &run, int windows, bool displayOption)
{
    run.start({QStringLiteral("/s")}, displayOption);
    QCOMPARE(run.waitForWindows(windows).size(), windows);
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("true"));
}

void e2e_fullscreen::endsNormally(SaverRun &run)
{
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("false"));
}

void e2e_fullscreen::oneWindowPerScreen()
{
    SaverRun run;
    startSaver(run, 2);

    QList<QRect> covered;
    const QList<quint32> windows = run.waitForWindows(2);
    XClient client;
    // Above every other window, the last two of the root's stacking order.
    const QVector<quint32> stacking = client.viewableTopLevels();
    QVERIFY(stacking.size() >= 2);
    const QSet<quint32> topTwo{stacking.at(stacking.size() - 1), stacking.at(stacking.size() - 2)};
    QCOMPARE(topTwo, QSet<quint32>(windows.cbegin(), windows.cend()));
    for (quint32 window : windows) {
        covered.append(Display::windowGeometry(window));
        // Left alone by any window manager: no frame round it, and no say in its stacking. A
        // window manager's full-screen state means nothing to such a window; it is not checked.
        QVERIFY(client.isOverrideRedirect(window));
        QCOMPARE(client.parentOf(window), client.root());
        // The executable's icon all the same.
        const QString properties = Display::properties(window);
        QVERIFY2(propertyLine(properties, QStringLiteral("_NET_WM_ICON"))
                     .contains(QStringLiteral("Icon (32 x 32):")),
                 qPrintable(properties));
    }
    QCOMPARE(covered.size(), 2);
    QVERIFY2(covered.contains(firstScreen) && covered.contains(secondScreen),
             qPrintable(QStringLiteral("%1,%2 %3x%4 and %5,%6 %7x%8")
                            .arg(covered[0].x()).arg(covered[0].y())
                            .arg(covered[0].width()).arg(covered[0].height())
                            .arg(covered[1].x()).arg(covered[1].y())
                            .arg(covered[1].width()).arg(covered[1].height())));
    xdotool(QStringLiteral("key a"));
    endsNormally(run);
}

// Measured here: a window shown under the resting pointer gets no move of its own, so the
// count starts at the first real move. The moves alternate between the screens.
void e2e_fullscreen::twelfthMoveEnds()
{
    SaverRun run;
    startSaver(run, 2);
    const quint32 window = run.waitForWindows(2).value(0);

    for (int move = 1; move <= 11; ++move) {
        const QRect screen = move % 2 ? secondScreen : firstScreen;
        Display::movePointer(screen.topLeft() + QPoint(200 + 10 * move, 300));
        // Qt merges moves that reach it together: each one is handled before the next comes.
        QVERIFY(Display::roundTrip(window));
    }
    QThread::msleep(300); // the saver has had every chance to react to the eleventh
    QVERIFY(run.isRunning());
    QCOMPARE(run.flag(QStringLiteral("1F")), QStringLiteral("true"));

    Display::movePointer(QPoint(400, 400));
    endsNormally(run);
}

void e2e_fullscreen::inputEndsTheSaver_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("letter key") << "key a";
    QTest::newRow("Escape") << "key Escape";
    QTest::newRow("left button") << "click 1";
    QTest::newRow("middle button") << "click 2";
    QTest::newRow("right button") << "click 3";
}

void e2e_fullscreen::inputEndsTheSaver()
{
    QFETCH(QString, input);
    SaverRun run;
    startSaver(run, 2);
    xdotool(input);
    endsNormally(run);
}

void e2e_fullscreen::inputThatDoesNotEnd_data()
{
    QTest::addColumn<QString>("before"); // done before the saver starts
    QTest::addColumn<QString>("input");

    QTest::newRow("wheel up") << "" << "click 4";
    QTest::newRow("wheel down") << "" << "click 5";
    QTest::newRow("wheel sideways") << "" << "click 6";
    QTest::newRow("release of a button held from before") << "mousedown 1" << "mouseup 1";
    QTest::newRow("release of a key held from before") << "keydown a" << "keyup a";
}

void e2e_fullscreen::inputThatDoesNotEnd()
{
    QFETCH(QString, before);
    QFETCH(QString, input);
    // A held key repeats, and each repeat is a press of its own that ends the saver; a slow
    // start would let the first repeat come before the release.
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("off")});
    if (!before.isEmpty())
        xdotool(before);
    SaverRun run;
    startSaver(run, 2);

    xdotool(input);
    QThread::msleep(300); // time to react, were it going to
    QVERIFY(run.isRunning());

    xdotool(QStringLiteral("key b"));
    endsNormally(run);
}

// The system's close request: the windows close and every destructor runs.
void e2e_fullscreen::terminationSignalEndsNormally()
{
    SaverRun run;
    startSaver(run, 2);
    run.process().terminate();
    endsNormally(run);
}

void e2e_fullscreen::serverSaverHeldOff_data()
{
    QTest::addColumn<bool>("displayOption");

    QTest::newRow("display from DISPLAY") << false;
    // The server held off must be the one the windows are on, not the one DISPLAY names.
    QTest::newRow("display from -display, DISPLAY unset") << true;
}

// With a one-second timeout the X server's own saver would start while ours shows.
void e2e_fullscreen::serverSaverHeldOff()
{
    QFETCH(bool, displayOption);
    SaverRun run;
    startSaver(run, 2, displayOption);

    // Setting the timeout starts its count anew: from here on, a second without input would
    // bring the server's saver on.
    QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("1"),
                                               QStringLiteral("0")});
    QElapsedTimer armed;
    armed.start();
    QTRY_VERIFY_WITH_TIMEOUT(armed.elapsed() >= 2500 && serverSaver().idleMs >= 2500, 10000);
    QCOMPARE(serverSaver().state, int(XCB_SCREENSAVER_STATE_OFF));

    run.process().terminate();
    endsNormally(run);
    // Once ours has gone, the server's saver starts: the check above could have failed.
    QTRY_COMPARE_WITH_TIMEOUT(serverSaver().state, int(XCB_SCREENSAVER_STATE_ON), 5000);
}

void e2e_fullscreen::unwritableFlags_data()
{
    QTest::addColumn<QString>("blocker");

    // Root writes through file modes, so the directory is made read-only by a mount.
    QTest::newRow("read-only directory") << "read-only";
    QTest::newRow("directory in the lock's place") << "lock directory";
    // Opening it would block for good.
    QTest::newRow("FIFO in the file's place") << "fifo";
}

// The flags cannot be written: the saver runs all the same and ends normally.
void e2e_fullscreen::unwritableFlags()
{
    QFETCH(QString, blocker);
    SaverRun run;
    const QString directory = run.directory();
    const bool readOnly = blocker == QStringLiteral("read-only");
    if (readOnly
        && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), directory, directory}) != 0)
        QSKIP("no bind mounts here, and root can write into any directory without one");
    const auto restore = qScopeGuard([&run, &directory, readOnly] {
        run.process().kill(); // a running saver keeps the mount busy
        run.waitForExit();
        if (readOnly)
            QProcess::execute(QStringLiteral("umount"), {directory});
    });
    if (readOnly)
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), directory}),
                 0);
    if (blocker == QStringLiteral("lock directory"))
        QVERIFY(QDir().mkpath(run.iniPath() + QStringLiteral(".lock")));
    if (blocker == QStringLiteral("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(run.iniPath()).constData(), 0644), 0);

    run.start({QStringLiteral("/s")});
    QCOMPARE(run.waitForWindows(2).size(), 2);
    xdotool(QStringLiteral("key a"));

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QFileInfo(run.iniPath()).exists(), blocker == QStringLiteral("fifo"));
    QCOMPARE(run.standardError(), QByteArray());
}

QTEST_GUILESS_MAIN(e2e_fullscreen)
#include "e2e_fullscreen.moc"
