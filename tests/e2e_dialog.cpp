// The real Kelvra.scr in its configuration mode, on the test X server, driven by real input.
// There is no window manager there: keyboard focus follows the pointer, so the pointer is
// moved over the dialog before a key is pressed.

#include "SaverRun.h"
#include "XClient.h"

#include <QImage>
#include <QtTest>

#include <algorithm>

class e2e_dialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closes_data();
    void closes();
    void pointerLeavesItOpen_data();
    void pointerLeavesItOpen();
    void window();
    void closesThroughTheWindowManager();
    void otherArgumentsOpenIt_data();
    void otherArgumentsOpenIt();
    void textOverTrails();

private:
    static QSize windowSize(quint32 window);
    static QImage screenshot(quint32 window);
    static void pointAt(quint32 window, const QPoint &point);
    static QRect animationArea(const QImage &shot);
    static QVector<QRect> textLines(const QImage &shot);
};

namespace {

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// Green and blue come from the white text alone: the trails are pure red on black.
bool isText(QRgb pixel)
{
    return qGreen(pixel) >= 192 && qBlue(pixel) >= 192;
}

bool hasRed(const QImage &shot, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isRed(shot.pixel(x, y)))
                return true;
    return false;
}

} // namespace

void e2e_dialog::init()
{
    Display::setScreens({QSize(1920, 1080)});
}

QSize e2e_dialog::windowSize(quint32 window)
{
    const QByteArray shell = Display::xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QSize size;
    for (const QByteArray &line : shell.split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

QImage e2e_dialog::screenshot(quint32 window)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QString::number(window), QStringLiteral("png:-")});
    import.waitForFinished(10000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

void e2e_dialog::pointAt(quint32 window, const QPoint &point)
{
    Display::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                      QString::number(window), QString::number(point.x()),
                      QString::number(point.y())});
}

// The rectangle round the red pixels: only the animation paints red.
QRect e2e_dialog::animationArea(const QImage &shot)
{
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isRed(shot.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

// The lines of white text over the animation, top to bottom, each as the rectangle round
// its text pixels; a line ends at the first pixel row without any.
QVector<QRect> e2e_dialog::textLines(const QImage &shot)
{
    const QRect area = animationArea(shot);
    QVector<QRect> lines;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRect row;
        for (int x = area.left(); x <= area.right(); ++x)
            if (isText(shot.pixel(x, y)))
                row |= QRect(x, y, 1, 1);
        if (row.isNull()) {
            inLine = false;
            continue;
        }
        if (inLine)
            lines.last() |= row;
        else
            lines.append(row);
        inLine = true;
    }
    // A descender or a dot that the raster cut off from its letters is no line of its own.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QRect &line) { return line.height() < 4; }),
                lines.end());
    return lines;
}

void e2e_dialog::closes_data()
{
    QTest::addColumn<QString>("key"); // empty: a click on OK

    QTest::newRow("OK") << QString();
    QTest::newRow("Return") << QStringLiteral("Return");
    QTest::newRow("Enter") << QStringLiteral("KP_Enter");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void e2e_dialog::closes()
{
    QFETCH(QString, key);

    SaverRun run;
    run.start({});
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);
    QVERIFY(run.waitForFlag(QStringLiteral("3F"), QStringLiteral("true")));

    const QSize size = windowSize(dialog);
    if (key.isEmpty()) {
        // The one button sits at the right end of the bottom row.
        pointAt(dialog, QPoint(size.width() - 45, size.height() - 21));
        Display::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    } else {
        pointAt(dialog, QPoint(size.width() / 2, size.height() / 2));
        Display::xdotool({QStringLiteral("key"), key});
    }

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("3F")), QStringLiteral("false"));
}

void e2e_dialog::pointerLeavesItOpen_data()
{
    QTest::addColumn<bool>("onText"); // the first line of text, or the bare animation

    QTest::newRow("label") << true;
    QTest::newRow("animation") << false;
}

void e2e_dialog::pointerLeavesItOpen()
{
    QFETCH(bool, onText);

    SaverRun run;
    run.start({});
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);
    QImage shot;
    QVERIFY(QTest::qWaitFor([&] {
        shot = screenshot(dialog);
        return !textLines(shot).isEmpty();
    }));
    const QPoint target = onText ? textLines(shot).first().center()
                                 : animationArea(shot).topLeft() + QPoint(3, 3);

    pointAt(dialog, target);
    // More moves than end the full-screen saver, then clicks of both buttons.
    for (int move = 0; move < 15; ++move)
        Display::xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                          QString::number(move % 2 ? 1 : -1), QStringLiteral("0")});
    Display::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    Display::xdotool({QStringLiteral("click"), QStringLiteral("3")});

    QVERIFY(!run.waitForExit(500));
    QCOMPARE(run.flag(QStringLiteral("3F")), QStringLiteral("true"));
    // Still answering: Escape ends it as usual.
    Display::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 0);
}

void e2e_dialog::window()
{
    SaverRun run;
    run.start({});
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);

    // The test server runs at 96 DPI. With no title of its own the dialog bears the
    // application name and the executable's icon, and its size hints forbid resizing.
    QCOMPARE(windowSize(dialog), QSize(432, 336));
    const QString properties = Display::properties(dialog);
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Kelvra Qt\"")),
             qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_ICON(CARDINAL) = \tIcon (32 x 32):")),
             qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("program specified minimum size: 432 by 336")),
             qPrintable(properties));
    QVERIFY2(properties.contains(QStringLiteral("program specified maximum size: 432 by 336")),
             qPrintable(properties));
}

// A window manager frames the dialog as one of its own and closes it with WM_DELETE_WINDOW;
// on the bare server the test sends that request itself.
void e2e_dialog::closesThroughTheWindowManager()
{
    SaverRun run;
    run.start({});
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);
    QVERIFY(run.waitForFlag(QStringLiteral("3F"), QStringLiteral("true")));

    XClient client;
    if (client.windowManager().isEmpty()) {
        client.sendClientMessage(dialog, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
    } else {
        // Decorated: the window manager's frame holds the dialog and is larger than it.
        quint32 frame = dialog;
        while (client.parentOf(frame) != client.root())
            frame = client.parentOf(frame);
        QVERIFY(frame != dialog);
        const QSize framed = client.geometry(frame).size();
        const QSize inside = client.geometry(dialog).size();
        QVERIFY2(framed.width() > inside.width() && framed.height() > inside.height(),
                 qPrintable(QStringLiteral("frame %1 x %2 round %3 x %4")
                                .arg(framed.width()).arg(framed.height())
                                .arg(inside.width()).arg(inside.height())));
        client.requestClose(dialog);
    }

    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.flag(QStringLiteral("3F")), QStringLiteral("false"));
}

void e2e_dialog::otherArgumentsOpenIt_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("none") << QStringList();
    QTest::newRow("empty") << QStringList{QString()};
    QTest::newRow("/c") << QStringList{QStringLiteral("/c")};
    QTest::newRow("/c:1234") << QStringList{QStringLiteral("/c:1234")};
    QTest::newRow("/c 1234") << QStringList{QStringLiteral("/c"), QStringLiteral("1234")};
    QTest::newRow("/s:5") << QStringList{QStringLiteral("/s:5")};
    QTest::newRow("s") << QStringList{QStringLiteral("s")};
    QTest::newRow("/s and a space") << QStringList{QStringLiteral("/s ")};
    QTest::newRow("/p:123") << QStringList{QStringLiteral("/p:123")};
    QTest::newRow("-reverse alone") << QStringList{QStringLiteral("-reverse")};
}

void e2e_dialog::otherArgumentsOpenIt()
{
    QFETCH(QStringList, arguments);

    SaverRun run;
    run.start(arguments);
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);
    QCOMPARE(windowSize(dialog), QSize(432, 336));
    QVERIFY(run.waitForFlag(QStringLiteral("3F"), QStringLiteral("true")));
    QCOMPARE(run.flag(QStringLiteral("1F")), QString());
    QCOMPARE(run.flag(QStringLiteral("2F")), QString());
}

// Every line of white text shows red trail pixels between its letters, in one screenshot
// or another: the labels have no background of their own.
void e2e_dialog::textOverTrails()
{
    SaverRun run;
    run.start({});
    const quint32 dialog = run.waitForWindow();
    QVERIFY(dialog);

    QVector<QRect> lines;
    QVector<bool> redSeen;
    QVERIFY(QTest::qWaitFor([&] {
        const QImage shot = screenshot(dialog);
        lines = textLines(shot);
        redSeen.resize(lines.size());
        for (int line = 0; line < lines.size(); ++line)
            redSeen[line] = redSeen.at(line) || hasRed(shot, lines.at(line));
        return !lines.isEmpty() && !redSeen.contains(false);
    }, 10000));
    // Five labels, the research topic on two lines, each line centred in the window.
    QCOMPARE(lines.size(), 6);
    for (const QRect &line : qAsConst(lines))
        QVERIFY(qAbs(line.center().x() - windowSize(dialog).width() / 2) <= 3);
}

QTEST_GUILESS_MAIN(e2e_dialog)
#include "e2e_dialog.moc"
