// The real Kelvra.scr in its preview mode, embedded in a host window that the test owns,
// on the test X server.

#include "SaverRun.h"
#include "XcbReplies.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

const QString flagOff = QStringLiteral("false");
const QString flagOn = QStringLiteral("true");

// A plain X window standing in for the screen-saver host's preview pane, on a connection of
// its own.
class HostWindow
{
public:
    explicit HostWindow(const QSize &size = QSize(320, 200))
        : connection(xcb_connect(nullptr, nullptr))
        , screen(xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
        , window(xcb_generate_id(connection))
    {
        // White, so that any part the preview leaves uncovered shows.
        const uint32_t background[] = {screen->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10,
                          uint16_t(size.width()), uint16_t(size.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          background);
        xcb_map_window(connection, window);
        sync();
    }
    ~HostWindow() { xcb_disconnect(connection); }

    quint32 id() const { return window; }

    void destroy()
    {
        xcb_destroy_window(connection, window);
        sync();
    }

    // An id that names a pixmap, not a window, owned by the host's connection.
    quint32 pixmap()
    {
        const xcb_pixmap_t id = xcb_generate_id(connection);
        xcb_create_pixmap(connection, screen->root_depth, id, window, 8, 8);
        sync();
        return id;
    }

    QVector<quint32> children() const
    {
        QVector<quint32> found;
        const auto tree = owned(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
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

    QRect geometry(quint32 of) const
    {
        const auto reply = owned(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, of), nullptr));
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

    bool isViewable(quint32 of) const
    {
        const auto reply = owned(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, of), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // What the screen shows in this window, children included, one 0xRRGGBB per pixel.
    QVector<quint32> pixels() const
    {
        const QRect area = geometry(window);
        QVector<quint32> found;
        const auto image = owned(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) != area.width() * area.height() * 4)
            return found;
        const auto *data = reinterpret_cast<const quint32 *>(xcb_get_image_data(image.get()));
        for (int i = 0; i < area.width() * area.height(); ++i)
            found << (data[i] & 0xFFFFFF);
        return found;
    }

    xcb_atom_t atom(const char *name) const { return internAtom(connection, name); }

    // Sends a 32-bit client message to the window's owner, as a window manager would.
    void sendClientMessage(quint32 to, const char *type, const char *first, quint32 second = 0)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = to;
        event.type = atom(type);
        event.data.data32[0] = atom(first);
        event.data.data32[1] = second;
        event.data.data32[2] = to;
        xcb_send_event(connection, 0, to, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        sync();
    }

private:
    void sync() { owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t *connection;
    xcb_screen_t *screen;
    xcb_window_t window;
};

// Writes one flag as another process of the saver would: the rest of the file stays.
void writeFlag(const SaverRun &run, const QString &key, bool value)
{
    QSettings settings(run.iniPath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QStringList previewArguments(quint32 host)
{
    return {QStringLiteral("/p"), QString::number(host)};
}

// Starts the preview in the host and waits until it shows there with "2F" set; returns the
// preview's window, or 0 when it does not get that far.
quint32 startPreview(SaverRun &run, const HostWindow &host,
                     const QString &mode = QStringLiteral("/p"))
{
    run.start({mode, QString::number(host.id())});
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

int redPixels(const QVector<quint32> &pixels)
{
    return int(std::count_if(pixels.cbegin(), pixels.cend(), [](quint32 pixel) {
        return pixel != 0 && (pixel & 0x00FFFF) == 0;
    }));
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
        Hexadecimal,
        TrailingLetters,
        Beyond32Bits
    };
    Q_ENUM(Handle)

private slots:
    void init();
    void drawsIntoTheHost_data();
    void drawsIntoTheHost();
    void closes_data();
    void closes();
    void ignoresInput_data();
    void ignoresInput();
    void staleFlagClosesEveryPreview_data();
    void staleFlagClosesEveryPreview();
    void twoPreviewsEachClearTheirFlag();
    void rejectsHandle_data();
    void rejectsHandle();
};

void e2e_preview::init()
{
    Display::setScreens({QSize(1920, 1080)});
}

void e2e_preview::drawsIntoTheHost_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("/p") << QStringLiteral("/p") << QSize(320, 200);
    QTest::newRow("/P") << QStringLiteral("/P") << QSize(152, 112);
}

void e2e_preview::drawsIntoTheHost()
{
    QFETCH(QString, mode);
    QFETCH(QSize, size);
    HostWindow host(size);
    SaverRun run;
    const quint32 preview = startPreview(run, host, mode);
    QVERIFY(preview);
    QCOMPARE(host.geometry(preview), QRect(QPoint(0, 0), size));

    // Every pixel of the pane is the preview's black or one of its pure reds.
    QVector<quint32> shown;
    QTRY_VERIFY_WITH_TIMEOUT(redPixels(shown = host.pixels()) > 0, 5000);
    QCOMPARE(shown.size(), size.width() * size.height());
    const int black = int(std::count(shown.cbegin(), shown.cend(), 0u));
    QCOMPARE(black + redPixels(shown), shown.size());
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
    QVERIFY(run.waitForExit(2000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("2F")), flagOff);
    // Not even the requests that Qt still makes on a window the host took with it complain.
    const QByteArray errors = run.standardError();
    QVERIFY2(!errors.contains("XCB error"), errors.constData());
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

QTEST_GUILESS_MAIN(e2e_preview)
#include "e2e_preview.moc"
