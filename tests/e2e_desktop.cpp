// The real Kelvra.scr in its full-screen mode over a desktop of other windows: a dock at the
// bottom of each monitor, an always-on-top window on each and a normal window, on two
// monitors. CTest runs it on the bare test X server and under each window manager.

#include "SaverRun.h"
#include "XClient.h"

#include <QtTest>

namespace {

const QRect firstScreen(0, 0, 1920, 1080);
const QRect secondScreen(1920, 0, 1280, 1024);

// Pixels that neither the saver's black nor its pure reds account for.
int otherPixels(const QImage &shown)
{
    int found = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            found += (qGreen(line[x]) || qBlue(line[x])) ? 1 : 0;
    }
    return found;
}

} // namespace

class e2e_desktop : public QObject
{
    Q_OBJECT

public:
    enum Ending { ClickOnFirstDock, ClickOnSecondDock, Key, TwelfthMove };
    Q_ENUM(Ending)
    enum Rising { NotificationShows, WindowRaisesItself, PanelRaised };
    Q_ENUM(Rising)

private slots:
    void init();
    void cleanup();
    void coversAndTakesInput_data();
    void coversAndTakesInput();
    void raisedAgain_data();
    void raisedAgain();
    void grabHeldByAnotherClient_data();
    void grabHeldByAnotherClient();

private:
    void startSaver(SaverRun &run);
    void endsAndLetsGo(SaverRun &run);
    bool onlySaverShown(QString &seen) const;

    std::unique_ptr<XClient> desktop; // the other windows' client
    QRect docks[2];
    QRect aboveWindows[2];
    QRect normalWindow;
    quint32 normalWindowId = 0;
    quint32 dockIds[2] = {};
    quint32 saverWindow = 0;
};

void e2e_desktop::init()
{
    Display::setScreens({firstScreen.size(), secondScreen.size()});
    Display::movePointer(QPoint(960, 540));
    desktop = std::make_unique<XClient>();
    const QRect screens[] = {firstScreen, secondScreen};
    quint32 aboveIds[2];
    for (int i = 0; i < 2; ++i) {
        const QRect &screen = screens[i];
        const QRect bottom(screen.left(), screen.bottom() - 39, screen.width(), 40);
        dockIds[i] = desktop->createWindow(bottom, 0x30c030, XClient::Dock);
        const QRect inside(screen.topLeft() + QPoint(200, 200), QSize(300, 200));
        aboveIds[i] = desktop->createWindow(inside, 0x3030f0, XClient::Above);
    }
    normalWindowId = desktop->createWindow(QRect(700, 300, 400, 300), 0xf0f0f0);
    for (quint32 id : {dockIds[0], dockIds[1], aboveIds[0], aboveIds[1], normalWindowId})
        QVERIFY(desktop->waitForViewable(id));
    // Where the window manager has put them.
    for (int i = 0; i < 2; ++i) {
        docks[i] = desktop->placeOnRoot(dockIds[i]);
        aboveWindows[i] = desktop->placeOnRoot(aboveIds[i]);
    }
    normalWindow = desktop->placeOnRoot(normalWindowId);
}

void e2e_desktop::cleanup()
{
    desktop.reset(); // and with its connection, its windows
}

// Every pixel on both monitors is the saver's black or one of its reds.
bool e2e_desktop::onlySaverShown(QString &seen) const
{
    const int first = otherPixels(desktop->image(desktop->root(), firstScreen));
    const int second = otherPixels(desktop->image(desktop->root(), secondScreen));
    seen = QStringLiteral("pixels of other windows: %1 on the first monitor, %2 on the second")
               .arg(first).arg(second);
    return first == 0 && second == 0;
}

void e2e_desktop::startSaver(SaverRun &run)
{
    run.start({QStringLiteral("/s")});
    const QList<quint32> windows = run.waitForWindows(2);
    QCOMPARE(windows.size(), 2);
    saverWindow = windows.first();
    // Time for a window manager to restack, and for the saver to raise its windows again.
    QString seen;
    const bool covered = QTest::qWaitFor([&] { return onlySaverShown(seen); }, 2000);
    QVERIFY2(covered, qPrintable(seen));
}

void e2e_desktop::endsAndLetsGo(SaverRun &run)
{
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.standardError(), QByteArray());
    // Nothing of the saver's is left: no window, and no grab.
    XClient other;
    QCOMPARE(Display::xdotool({QStringLiteral("search"), QStringLiteral("--pid"),
                               QString::number(run.pid())}),
             QByteArray());
    QCOMPARE(other.grabKeyboard(other.root()), int(XCB_GRAB_STATUS_SUCCESS));
    QCOMPARE(other.grabPointer(other.root()), int(XCB_GRAB_STATUS_SUCCESS));
}

void e2e_desktop::coversAndTakesInput_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("click where the first dock is") << ClickOnFirstDock;
    QTest::newRow("click where the second dock is") << ClickOnSecondDock;
    QTest::newRow("key") << Key;
    QTest::newRow("twelfth move, over the other windows' places") << TwelfthMove;
}

void e2e_desktop::coversAndTakesInput()
{
    QFETCH(Ending, ending);
    SaverRun run;
    startSaver(run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(desktop->cursorIsBlank());

    switch (ending) {
    case ClickOnFirstDock:
    case ClickOnSecondDock:
        Display::movePointer(docks[ending == ClickOnFirstDock ? 0 : 1].center());
        Display::xdotool({QStringLiteral("click"), QStringLiteral("1")});
        break;
    case Key:
        Display::xdotool({QStringLiteral("key"), QStringLiteral("a")});
        break;
    case TwelfthMove: {
        const QRect places[] = {docks[0], aboveWindows[1], normalWindow, docks[1], aboveWindows[0]};
        for (int move = 1; move <= 11; ++move) {
            Display::movePointer(places[move % 5].center() + QPoint(move, 0));
            // Qt merges moves that reach it together: each one is handled before the next.
            QVERIFY(Display::roundTrip(saverWindow));
            QVERIFY2(desktop->cursorIsBlank(), qPrintable(QStringLiteral("move %1").arg(move)));
        }
        QThread::msleep(300); // the saver has had every chance to react to the eleventh
        QVERIFY(run.isRunning());
        Display::movePointer(places[0].center());
        break;
    }
    }
    endsAndLetsGo(run);
}

void e2e_desktop::raisedAgain_data()
{
    QTest::addColumn<Rising>("rising");
    QTest::newRow("a notification shows") << NotificationShows;
    QTest::newRow("a window of no window manager's raises itself") << WindowRaisesItself;
    QTest::newRow("a dock asks to be raised") << PanelRaised;
}

// Windows that come up over the saver's once it shows go under them again at once.
void e2e_desktop::raisedAgain()
{
    QFETCH(Rising, rising);
    // Made before the saver starts, and so under it.
    const quint32 popup
        = desktop->createWindow(QRect(1000, 100, 300, 80), 0xf0f030, XClient::Unmanaged);
    SaverRun run;
    startSaver(run);
    if (QTest::currentTestFailed())
        return;

    switch (rising) {
    case NotificationShows:
        desktop->createWindow(secondScreen.adjusted(900, 100, -80, -800), 0xf0f030,
                              XClient::Unmanaged);
        break;
    case WindowRaisesItself:
        desktop->raise(popup);
        break;
    case PanelRaised:
        desktop->raise(dockIds[0]);
        desktop->raise(dockIds[1]);
        break;
    }
    QString seen;
    const bool covered = QTest::qWaitFor([&] { return onlySaverShown(seen); }, 1000);
    QVERIFY2(covered, qPrintable(seen));

    Display::xdotool({QStringLiteral("key"), QStringLiteral("a")});
    endsAndLetsGo(run);
}

void e2e_desktop::grabHeldByAnotherClient_data()
{
    QTest::addColumn<int>("heldMs"); // from before the saver starts to this after it shows
    QTest::addColumn<bool>("taken"); // whether the saver gets its grab once it is free

    QTest::newRow("for a second") << 1000 << true;
    // The saver tries for five seconds, then runs on without.
    QTest::newRow("beyond the saver's tries") << 6000 << false;
}

// An open menu, say, holds the keyboard and the pointer when the saver starts. The saver
// runs meanwhile and takes them once they are free, if that is soon enough: a key then
// reaches it, though the input focus is on another client's window. Otherwise input over
// its windows still ends it.
void e2e_desktop::grabHeldByAnotherClient()
{
    QFETCH(int, heldMs);
    QFETCH(bool, taken);
    XClient menu;
    QCOMPARE(menu.grabKeyboard(menu.root()), int(XCB_GRAB_STATUS_SUCCESS));
    QCOMPARE(menu.grabPointer(menu.root()), int(XCB_GRAB_STATUS_SUCCESS));
    SaverRun run;
    startSaver(run);
    if (QTest::currentTestFailed())
        return;
    desktop->focus(normalWindowId);
    // The saver's first try comes as its windows show, before this test sees them.
    QThread::msleep(heldMs);
    QVERIFY(run.isRunning());
    menu.ungrab();

    XClient probe;
    if (taken) {
        QTRY_VERIFY_WITH_TIMEOUT(probe.inputHeldElsewhere(), 2000);
        Display::xdotool({QStringLiteral("key"), QStringLiteral("a")});
    } else {
        QThread::msleep(300); // a late grab would come within this
        QVERIFY(!probe.inputHeldElsewhere());
        Display::xdotool({QStringLiteral("mousemove"), QStringLiteral("100"),
                          QStringLiteral("100"), QStringLiteral("click"), QStringLiteral("1")});
    }
    endsAndLetsGo(run);
}

QTEST_GUILESS_MAIN(e2e_desktop)
#include "e2e_desktop.moc"
