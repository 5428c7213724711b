// The real Kelvra.scr in its preview mode, embedded in a host window that the test owns,
// on the test X server.

#include "ProcessState.h"
#include "SaverRun.h"
#include "XClient.h"
#include "XcbReplies.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <memory>
#include <signal.h>

namespace {

const QString flagOff = QStringLiteral("false");
const QString flagOn = QStringLiteral("true");

// A plain X window standing in for the screen-saver host's preview pane, on a connection of
// its own.
class HostWindow : public XClient
{
public:
    // White, so that any part the preview leaves uncovered shows.
    explicit HostWindow(const QSize &size = QSize(320, 200))
        : window(createWindow(QRect(QPoint(10, 10), size), 0xFFFFFF))
    {
    }

    quint32 id() const { return window; }

    void destroy()
    {
        xcb_destroy_window(connection(), window);
        sync();
    }

    // A window that takes input but shows nothing, owned by the host's connection.
    quint32 inputOnly()
    {
        const xcb_window_t id = xcb_generate_id(connection());
        xcb_create_window(connection(), 0, id, root(), 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection(), id);
        sync();
        return id;
    }

    // An id that names a pixmap, not a window, owned by the host's connection.
    quint32 pixmap()
    {
        const xcb_pixmap_t id = xcb_generate_id(connection());
        xcb_create_pixmap(connection(), depth(), id, window, 8, 8);
        sync();
        return id;
    }

    QVector<quint32> children() const
    {
        QVector<quint32> found;
        const auto tree = owned(
            xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr));
        if (!tree)
            return found;
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            found << first[i];
        return found;
    }

    // The one child that the preview makes of this window, once it is shown; 0 until then.
    quint32 waitForPreview(int timeoutMs = 5000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            const QVector<quint32> found = children();
            if (found.size() == 1 && isViewable(found.first()))
                return found.first();
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return 0;
    }

    // What the screen shows in this window, children included, one 0xRRGGBB per pixel.
    QVector<quint32> pixels() const
    {
        const QImage shown = image(window, QRect(QPoint(0, 0), geometry(window).size()));
        QVector<quint32> found;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                found << (shown.pixel(x, y) & 0xFFFFFF);
        return found;
    }

    // From now on, counts the windows that clients create and map at the top level.
    void watchTopLevels()
    {
        const uint32_t events[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection(), root(), XCB_CW_EVENT_MASK, events);
        sync();
    }

    // Waits, reacting within a fraction of a millisecond, until `count` top-level windows
    // have been created since the watch began; false on time-out.
    bool waitForTopLevelsCreated(int count, int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (readTopLevelEvents(), topLevelsCreated < count) {
            if (deadline.hasExpired())
                return false;
            QThread::usleep(100);
        }
        return true;
    }

    // The top-level windows mapped since the watch began, as far as the server has told.
    int topLevelsMapped()
    {
        sync();
        readTopLevelEvents();
        return mappedTopLevels;
    }

private:
    void readTopLevelEvents()
    {
        while (const auto event = owned(xcb_poll_for_event(connection()))) {
            switch (event->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY:
                ++topLevelsCreated;
                break;
            case XCB_MAP_NOTIFY:
                ++mappedTopLevels;
                break;
            default:
                break;
            }
        }
    }

    xcb_window_t window;
    int topLevelsCreated = 0;
    int mappedTopLevels = 0;
};

// Writes one flag as another process of the saver would: the rest of the file stays.
void writeFlag(const SaverRun &run, const QString &key, bool value)
{
    QSettings settings(run.iniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// The preview ends within the time as a closed one does: status 0 and "2F" cleared, with not
// one X error printed, not even for the requests that Qt still makes on the windows that went
// with the host.
void verifyEndsQuietly(SaverRun &run, int timeoutMs)
{
    QVERIFY(run.waitForExit(timeoutMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
    const QByteArray errors = run.standardError();
    QVERIFY2(!errors.contains("XCB error"), errors.constData());
}

QStringList previewArguments(quint32 host)
{
    return {QStringLiteral("/p"), QString::number(host)};
}

// Starts the preview in the host and waits until it shows there with "2F" set; returns the
// preview's window, or 0 when it does not get that far.
quint32 startPreview(SaverRun &run, const HostWindow &host,
                     const QString &mode = QStringLiteral("/p"), bool displayOption = false)
{
    run.start({mode, QString::number(host.id())}, displayOption);
    const quint32 preview = host.waitForPreview();
    return preview && run.waitForFlag(QStringLiteral("2F"), flagOn) ? preview : 0;
}

// A second preview process beside the first run's executable, so that both share its flags.
std::unique_ptr<QProcess> startBeside(const SaverRun &run, quint32 host)
{
    auto process = std::make_unique<QProcess>();
    process->start(run.directory() + QStringLiteral("/Kelvra.scr"), previewArguments(host));
    process->waitForStarted(5000);
    return process;
}

bool isRed(quint32 pixel)
{
    return pixel != 0 && (pixel & 0x00FFFF) == 0;
}

int redPixels(const QVector<quint32> &pixels)
{
    return int(std::count_if(pixels.cbegin(), pixels.cend(), isRed));
}

} // namespace

class e2e_preview : public QObject
{
    Q_OBJECT

public:
    enum Ending { SaverOpens, ConfigOpens, BothOpen, HostDestroyed, DeleteRequest };
    Q_ENUM(Ending)
    enum Input { OtherClientMessage, TakeFocus, MouseMove, Click, Key };
    Q_ENUM(Input)
    enum Handle {
        Missing,
        Zero,
        DestroyedWindow,
        Pixmap,
        InputOnlyWindow,
        RootWindow,
        Hexadecimal,
        TrailingLetters,
        Beyond32Bits
    };
    Q_ENUM(Handle)

private slots:
    void init();
    void drawsIntoTheHost_data();
    void drawsIntoTheHost();
    void frameStandsAtThePanesOrigin();
    void closes_data();
    void closes();
    void ignoresInput_data();
    void ignoresInput();
    void staleFlagClosesEveryPreview_data();
    void staleFlagClosesEveryPreview();
    void twoPreviewsEachClearTheirFlag();
    void rejectsHandle_data();
    void rejectsHandle();
    void hostGoesDuringStartUp_data();
    void hostGoesDuringStartUp();
    void hostGoesWhileQtWalksToItsFrame();
};

void e2e_preview::init()
{
    Display::setScreens({QSize(1920, 1080)});
}

void e2e_preview::drawsIntoTheHost_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("displayOption"); // the display named by -display, DISPLAY unset
    QTest::newRow("/p") << QStringLiteral("/p") << QSize(320, 200) << false;
    QTest::newRow("/P") << QStringLiteral("/P") << QSize(152, 112) << false;
    QTest::newRow("-display") << QStringLiteral("/p") << QSize(320, 200) << true;
}

void e2e_preview::drawsIntoTheHost()
{
    QFETCH(QString, mode);
    QFETCH(QSize, size);
    QFETCH(bool, displayOption);
    HostWindow host(size);
    SaverRun run;
    const quint32 preview = startPreview(run, host, mode, displayOption);
    QVERIFY(preview);
    QCOMPARE(host.geometry(preview), QRect(QPoint(0, 0), size));

    // Every pixel of the pane is the preview's black or one of its pure reds.
    QVector<quint32> shown;
    QTRY_VERIFY_WITH_TIMEOUT(redPixels(shown = host.pixels()) > 0, 5000);
    QCOMPARE(shown.size(), size.width() * size.height());
    const int black = int(std::count(shown.cbegin(), shown.cend(), 0u));
    QCOMPARE(black + redPixels(shown), shown.size());
}

// The trails reach every column and the first row but never the last row, so a frame shown
// anywhere but at the pane's origin leaves an edge column or the first row without red, or
// puts red into the last row. In a pane this low the trails start afresh often enough to
// reach every edge within seconds.
void e2e_preview::frameStandsAtThePanesOrigin()
{
    const QSize size(320, 24);
    HostWindow host(size);
    SaverRun run;
    QVERIFY(startPreview(run, host));

    // Whether each edge has shown red so far: first column, last column, first row, last row.
    QVector<bool> edges(4, false);
    const auto seeEdges = [&edges, &size](const QVector<quint32> &shown) {
        const auto red = [&](int x, int y) { return isRed(shown.at(y * size.width() + x)); };
        for (int y = 0; y < size.height(); ++y) {
            edges[0] = edges[0] || red(0, y);
            edges[1] = edges[1] || red(size.width() - 1, y);
        }
        for (int x = 0; x < size.width(); ++x) {
            edges[2] = edges[2] || red(x, 0);
            edges[3] = edges[3] || red(x, size.height() - 1);
        }
    };
    const bool reached = QTest::qWaitFor([&] {
        const QVector<quint32> shown = host.pixels();
        if (shown.size() == size.width() * size.height())
            seeEdges(shown);
        return edges[0] && edges[1] && edges[2];
    }, 20000);
    const QString seen = QStringLiteral("red seen in the first column %1, the last column %2, "
                                        "the first row %3, the last row %4")
                             .arg(edges[0]).arg(edges[1]).arg(edges[2]).arg(edges[3]);
    QVERIFY2(reached && !edges[3], qPrintable(seen));
}

void e2e_preview::closes_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("1F written") << SaverOpens;
    QTest::newRow("3F written") << ConfigOpens;
    QTest::newRow("1F and 3F written") << BothOpen;
    QTest::newRow("host destroyed") << HostDestroyed;
    QTest::newRow("WM_DELETE_WINDOW") << DeleteRequest;
}

void e2e_preview::closes()
{
    QFETCH(Ending, ending);
    HostWindow host;
    SaverRun run;
    const quint32 preview = startPreview(run, host);
    QVERIFY(preview);

    switch (ending) {
    case SaverOpens:
        writeFlag(run, QStringLiteral("1F"), true);
        break;
    case ConfigOpens:
        writeFlag(run, QStringLiteral("3F"), true);
        break;
    case BothOpen:
        writeFlag(run, QStringLiteral("1F"), true);
        writeFlag(run, QStringLiteral("3F"), true);
        break;
    case HostDestroyed:
        host.destroy();
        break;
    case DeleteRequest:
        host.sendClientMessage(preview, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
        break;
    }

    // The poll comes once a second; the native endings are handled at once.
    verifyEndsQuietly(run, 2000);
}

void e2e_preview::ignoresInput_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("other client message") << OtherClientMessage;
    QTest::newRow("WM_TAKE_FOCUS") << TakeFocus;
    QTest::newRow("mouse move") << MouseMove;
    QTest::newRow("click") << Click;
    QTest::newRow("key") << Key;
}

void e2e_preview::ignoresInput()
{
    QFETCH(Input, input);
    HostWindow host;
    SaverRun run;
    const quint32 preview = startPreview(run, host);
    QVERIFY(preview);

    const QString over = QString::number(preview);
    switch (input) {
    case OtherClientMessage:
        host.sendClientMessage(preview, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
        break;
    case TakeFocus:
        host.sendClientMessage(preview, "WM_PROTOCOLS", "WM_TAKE_FOCUS");
        break;
    case MouseMove:
        for (int x = 10; x <= 150; x += 10) {
            Display::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), over,
                              QString::number(x), QStringLiteral("50")});
        }
        break;
    case Click:
        Display::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), over,
                          QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("click"),
                          QStringLiteral("1")});
        break;
    case Key:
        Display::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), over,
                          QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("key"),
                          QStringLiteral("a"), QStringLiteral("Escape"), QStringLiteral("Return")});
        break;
    }

    QVERIFY(Display::roundTrip(preview));
    QVERIFY(host.isViewable(preview));
    QVERIFY(run.isRunning());
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOn);
}

void e2e_preview::staleFlagClosesEveryPreview_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("1F") << QStringLiteral("1F");
    QTest::newRow("3F") << QStringLiteral("3F");
}

void e2e_preview::staleFlagClosesEveryPreview()
{
    QFETCH(QString, key);
    HostWindow firstHost;
    HostWindow secondHost;
    SaverRun run;
    // Left behind by a process that was killed while its window was open.
    run.writeIni({key + QStringLiteral("=true")});

    QElapsedTimer started;
    started.start();
    run.start(previewArguments(firstHost.id()));
    const std::unique_ptr<QProcess> second = startBeside(run, secondHost.id());

    QVERIFY(run.waitForExit(3000));
    QVERIFY(second->state() == QProcess::NotRunning || second->waitForFinished(3000));
    // Not at start-up: at the first poll, a second in.
    QVERIFY(started.elapsed() >= 1000);
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
}

void e2e_preview::twoPreviewsEachClearTheirFlag()
{
    HostWindow firstHost;
    HostWindow secondHost;
    SaverRun run;
    run.start(previewArguments(firstHost.id()));
    const std::unique_ptr<QProcess> second = startBeside(run, secondHost.id());
    QVERIFY(firstHost.waitForPreview());
    const quint32 secondPreview = secondHost.waitForPreview();
    QVERIFY(secondPreview);
    QVERIFY(run.waitForFlag(QStringLiteral("2F"), flagOn));

    firstHost.destroy();
    QVERIFY(run.waitForExit(2000));
    QCOMPARE(run.exitCode(), 0);
    // The first to end clears the flag for both; the other runs on.
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
    QVERIFY(Display::roundTrip(secondPreview));
    QVERIFY(secondHost.isViewable(secondPreview));
    QCOMPARE(second->state(), QProcess::Running);

    writeFlag(run, QStringLiteral("2F"), true);
    secondHost.destroy();
    QVERIFY(second->waitForFinished(2000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
}

void e2e_preview::rejectsHandle_data()
{
    QTest::addColumn<Handle>("handle");
    QTest::newRow("missing") << Missing;
    QTest::newRow("0") << Zero;
    QTest::newRow("destroyed window") << DestroyedWindow;
    QTest::newRow("pixmap") << Pixmap;
    // Neither shows a child's drawing where a host would: one shows nothing, the other is
    // the whole screen.
    QTest::newRow("input-only window") << InputOnlyWindow;
    QTest::newRow("root window") << RootWindow;
    // The host exists in these: only reading the handle as 0 keeps the preview out of it.
    QTest::newRow("hexadecimal") << Hexadecimal;
    QTest::newRow("trailing letters") << TrailingLetters;
    QTest::newRow("beyond 32 bits") << Beyond32Bits;
}

void e2e_preview::rejectsHandle()
{
    QFETCH(Handle, handle);
    HostWindow host;
    // Its connection stays open, so no other client gets the destroyed window's id.
    HostWindow other;
    other.destroy();
    QStringList arguments{QStringLiteral("/p")};
    switch (handle) {
    case Missing:
        break;
    case Zero:
        arguments << QStringLiteral("0");
        break;
    case DestroyedWindow:
        arguments << QString::number(other.id());
        break;
    case Pixmap:
        arguments << QString::number(host.pixmap());
        break;
    case InputOnlyWindow:
        arguments << QString::number(host.inputOnly());
        break;
    case RootWindow:
        arguments << QString::number(host.root());
        break;
    case Hexadecimal:
        arguments << QStringLiteral("0x") + QString::number(host.id(), 16);
        break;
    case TrailingLetters:
        arguments << QString::number(host.id()) + QStringLiteral("abc");
        break;
    case Beyond32Bits:
        arguments << QString::number(host.id() + (quint64(1) << 32));
        break;
    }
    SaverRun run;
    run.start(arguments);

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY(run.exitCode() != 0);
    QVERIFY(run.standardError().contains(
        "\"/p\" needs the decimal id of an existing window."));
    QVERIFY(host.children().isEmpty());
    QVERIFY(!QFile::exists(run.iniPath()));
}

void e2e_preview::hostGoesDuringStartUp_data()
{
    QTest::addColumn<int>("windowsCreated"); // by the preview's process when the host goes

    // Measured here: Qt makes a window of its own while it starts, then the preview makes
    // its window, which joins the host a few milliseconds later.
    QTest::newRow("Qt's first window") << 1;
    QTest::newRow("the preview's window, before it joins the host") << 2;
    QTest::newRow("a later window") << 3;
}

// The host's pane can go at any moment, as when the user flips through savers. Whenever it
// goes, the preview is refused (the host was gone before it looked) or ends as when its
// host is destroyed; it never runs on outside the host, nor shows as a window of its own.
void e2e_preview::hostGoesDuringStartUp()
{
    QFETCH(int, windowsCreated);
    for (int attempt = 0; attempt < 5; ++attempt) {
        HostWindow host;
        host.watchTopLevels();
        SaverRun run;
        run.start(previewArguments(host.id()));
        QVERIFY(host.waitForTopLevelsCreated(windowsCreated));
        host.destroy();

        QVERIFY2(run.waitForExit(3000), qPrintable(QStringLiteral("attempt %1").arg(attempt)));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        if (run.exitCode() == 2) {
            QVERIFY(!QFile::exists(run.iniPath()));
        } else {
            QCOMPARE(run.exitCode(), 0);
            QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
        }
        QCOMPARE(host.topLevelsMapped(), 0);
        const QByteArray errors = run.standardError();
        QVERIFY2(!errors.contains("XCB error"), errors.constData());
    }
}

// Qt learns the preview's frame margins by walking up from its window through the host to the
// window manager's frame of the host, one request at a time. A host that goes mid-walk takes
// its frame with it, and the walk's next step asks about a window that is gone: as harmless,
// and as quiet, as the teardown's requests.
void e2e_preview::hostGoesWhileQtWalksToItsFrame()
{
    HostWindow host;
    if (host.windowManager().isEmpty())
        QSKIP("no window manager frames the host here");
    QVERIFY(host.waitForViewable(host.id()));
    const quint32 frame = host.parentOf(host.id());
    QVERIFY(frame != host.root());

    SaverRun run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVRA_STOP_AT_TREE_OF"), QString::number(frame));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STOP_AT_TREE_QUERY));
    run.process().setProcessEnvironment(environment);
    run.start(previewArguments(host.id()));
    QVERIFY(ProcessState::waitUntilStopped(run.pid(), 5000));
    host.destroy();
    // The window manager destroys its frame once it hears that the host went.
    QTRY_COMPARE_WITH_TIMEOUT(host.parentOf(frame), 0u, 5000);
    QCOMPARE(::kill(pid_t(run.pid()), SIGCONT), 0);
    verifyEndsQuietly(run, 3000);
}

QTEST_GUILESS_MAIN(e2e_preview)
#include "e2e_preview.moc"
