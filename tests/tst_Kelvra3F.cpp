// The configuration dialog built in this process on the test X server.

#include "Kelvra3F.h"
#include "QtKelvra.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QtTest>

// Sets the DPI that Qt programs started on the X server while it lives will see. Without
// Xft.dpi Qt takes the DPI from the screen's size in millimetres, which can differ across
// and down. Both are put back afterwards.
class ScreenDpi
{
public:
    ScreenDpi(int horizontal, int vertical);
    ~ScreenDpi();

private:
    static QByteArray run(const QString &program, const QStringList &arguments,
                          const QByteArray &input = QByteArray());
    static void setMillimetres(const QString &size);

    // The xrdb -query output, loaded back when the object goes.
    QByteArray resources;
    // The screen's size as WxH in millimetres, read from xdpyinfo; empty if nothing matched, and
    // then the size set here stays.
    QString millimetres;
};

// Saves the resources and the size first, then removes all resources so that Xft.dpi is gone and
// Qt falls back on the size. Millimetres are pixels times 25.4 over the DPI: 1920 pixels at 120
// DPI give 406.4, rounded to 406, which Qt reads back as 1920 / (406 / 25.4), about 120.1.
ScreenDpi::ScreenDpi(int horizontal, int vertical)
{
    resources = run(QStringLiteral("xrdb"), {QStringLiteral("-query")});
    // Matches the first dimensions followed by millimeters in the xdpyinfo text, without the unit.
    const QRegularExpression dimensions(QStringLiteral("\\d+x\\d+(?= millimeters)"));
    millimetres = dimensions.match(QString::fromLocal8Bit(run(QStringLiteral("xdpyinfo"), {})))
                      .captured();
    run(QStringLiteral("xrdb"), {QStringLiteral("-remove")});
    const QSize pixels = QGuiApplication::primaryScreen()->virtualSize();
    setMillimetres(QStringLiteral("%1x%2")
                       .arg(qRound(pixels.width() * 25.4 / horizontal))
                       .arg(qRound(pixels.height() * 25.4 / vertical)));
}

ScreenDpi::~ScreenDpi()
{
    if (!millimetres.isEmpty())
        setMillimetres(millimetres);
    // The dash makes xrdb load from standard input, which is fed the saved text.
    run(QStringLiteral("xrdb"), {QStringLiteral("-load"), QStringLiteral("-")}, resources);
}

QByteArray ScreenDpi::run(const QString &program, const QStringList &arguments,
                          const QByteArray &input)
{
    QProcess process;
    // Input is written at once and the write channel closed, so a program reading standard input
    // sees its end; the result is whatever output came within ten seconds, empty if the program
    // did not start, and standard error is not returned.
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

void ScreenDpi::setMillimetres(const QString &size)
{
    // --fbmm sets the physical size that the server reports for the screen, which xdpyinfo and Qt
    // read.
    run(QStringLiteral("xrandr"), {QStringLiteral("--fbmm"), size});
}

class tst_Kelvra3F : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void window();
    void labels_data();
    void labels();
    void okAccepts();
    void keys_data();
    void keys();
    void pointerLeavesItOpen_data();
    void pointerLeavesItOpen();
    void configFlag();
    void sizeAndFontsFollowDpi_data();
    void sizeAndFontsFollowDpi();

private:
    static QString iniPath();
    static QtKelvra *animation(const Kelvra3F &dialog);
    static QLabel *label(const Kelvra3F &dialog, int row);
};

void tst_Kelvra3F::initTestCase()
{
    // Row 0 of the dialog shows this name, as labels() checks.
    QCoreApplication::setApplicationName(QStringLiteral("Kelvra Qt"));
}

void tst_Kelvra3F::init()
{
    // Each test starts with no Kelvra.ini, so the flag that configFlag() reads comes from the
    // dialog alone.
    QFile::remove(iniPath());
}

QString tst_Kelvra3F::iniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Kelvra.ini");
}

QtKelvra *tst_Kelvra3F::animation(const Kelvra3F &dialog)
{
    return dialog.findChild<QtKelvra *>();
}

QLabel *tst_Kelvra3F::label(const Kelvra3F &dialog, int row)
{
    // The label in column 0 of the given row of the animation's grid; null when there is no grid,
    // no item there, or the item is not a label.
    auto *grid = qobject_cast<QGridLayout *>(animation(dialog)->layout());
    QLayoutItem *item = grid ? grid->itemAtPosition(row, 0) : nullptr;
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

void tst_Kelvra3F::window()
{
    Kelvra3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Title and system menu only; with minimum and maximum equal to the size, the dialog cannot be
    // resized.
    QCOMPARE(dialog.windowFlags(),
             Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QCOMPARE(dialog.maximumSize(), dialog.size());

    const QList<QGroupBox *> boxes = dialog.findChildren<QGroupBox *>();
    QCOMPARE(boxes.size(), 1);
    QGroupBox *box = boxes.first();
    QVERIFY(box->title().isEmpty());
    QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(box->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The animation sits inside the one untitled box, first in its layout, and holds the five
    // labels.
    QCOMPARE(animation(dialog)->parentWidget(), box);
    QCOMPARE(box->layout()->itemAt(0)->widget(), animation(dialog));
    QCOMPARE(animation(dialog)->findChildren<QLabel *>().size(), 5);

    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    QVERIFY(grid);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // Box above and button box below in column 0; the button box holds just OK, with an icon, as
    // the default button.
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), box);
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), buttons);
    QCOMPARE(buttons->buttons().size(), 1);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    QVERIFY(!ok->icon().isNull());
    QVERIFY(ok->isDefault());
}

void tst_Kelvra3F::labels_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("family"); // empty: the application font's
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("dpiDivisor");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("centred");

    const QString times = QStringLiteral("Times new roman");
    QTest::newRow("application name") << 0 << times << true << 4 << 1 << false;
    QTest::newRow("name") << 1 << times << false << 5 << 1 << false;
    QTest::newRow("profession") << 2 << QString() << false << 7 << 1 << false;
    QTest::newRow("research topic") << 3 << QString() << false << 7 << 2 << true;
    QTest::newRow("address") << 4 << QString() << false << 7 << 1 << false;
}

void tst_Kelvra3F::labels()
{
    QFETCH(int, row);
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(int, dpiDivisor);
    QFETCH(int, lines);
    QFETCH(bool, centred);

    Kelvra3F dialog;
    QLabel *text = label(dialog, row);
    QVERIFY(text);
    QCOMPARE(text->parentWidget(), animation(dialog));
    auto *grid = qobject_cast<QGridLayout *>(animation(dialog)->layout());
    // Each label is centred across its grid cell; the alignment of the text inside the label is
    // checked below.
    QCOMPARE(grid->itemAtPosition(row, 0)->alignment(), Qt::AlignHCenter);

    if (row == 0)
        QCOMPARE(text->text(), QStringLiteral("Kelvra Qt"));
    QVERIFY(!text->text().trimmed().isEmpty());
    QCOMPARE(text->text().split(QLatin1Char('\n')).size(), lines);
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->styleSheet(), QStringLiteral("QLabel { color : white; }"));
    // Only the two-line research topic centres its own text; the others keep a plain QLabel's
    // alignment.
    QCOMPARE(text->alignment(), centred ? Qt::AlignCenter : QLabel().alignment());

    const QFont font = text->font();
    QCOMPARE(font.family(), family.isEmpty() ? QApplication::font().family() : family);
    QCOMPARE(font.weight(), bold ? int(QFont::Bold) : QApplication::font().weight());
    // Integer division of the vertical logical DPI: at 96, 96 / 4 = 24, 96 / 5 = 19 and 96 / 7 =
    // 13, the pixel sizes sizeAndFontsFollowDpi expects at 96.
    QCOMPARE(font.pixelSize(), animation(dialog)->logicalDpiY() / dpiDivisor);
}

void tst_Kelvra3F::okAccepts()
{
    Kelvra3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);

    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(dialog.isHidden());
}

void tst_Kelvra3F::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
}

void tst_Kelvra3F::keys()
{
    QFETCH(int, key);
    QFETCH(int, result);

    Kelvra3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);

    // Escape rejects; Return and Enter press the default OK button and accept.
    QTest::keyClick(&dialog, Qt::Key(key));

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(dialog.isHidden());
}

void tst_Kelvra3F::pointerLeavesItOpen_data()
{
    QTest::addColumn<int>("row"); // the label under the pointer; -1: the bare animation

    QTest::newRow("animation") << -1;
    QTest::newRow("application name") << 0;
    QTest::newRow("research topic") << 3;
}

void tst_Kelvra3F::pointerLeavesItOpen()
{
    QFETCH(int, row);

    Kelvra3F dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    QWidget *target = row < 0 ? static_cast<QWidget *>(animation(dialog)) : label(dialog, row);
    // A corner of the animation that no label covers, or the middle of the label.
    const QPoint point = row < 0 ? QPoint(2, 2) : target->rect().center();

    // The offsets cycle through (0,0), (1,1), (2,0), (0,1), (1,0), (2,1), so each point differs
    // from the one before and every call is a real move; fifteen is more than the twelve that
    // close the saver window.
    for (int move = 0; move < 15; ++move)
        QTest::mouseMove(target, point + QPoint(move % 3, move % 2));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, point);
    // Lets any close queued by the input run before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog.isVisible());
}

void tst_Kelvra3F::configFlag()
{
    // On the heap so that its destruction falls between the two reads of the flag.
    auto *dialog = new Kelvra3F;
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("3F")).toString(),
             QStringLiteral("true"));
    delete dialog;
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("3F")).toString(),
             QStringLiteral("false"));
}

void tst_Kelvra3F::sizeAndFontsFollowDpi_data()
{
    QTest::addColumn<int>("dpiX");
    QTest::addColumn<int>("dpiY");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<int>>("pixelSizes"); // of the labels in rows 0 to 4
    QTest::addColumn<int>("trails"); // started by an animation 1440 pixels wide

    // Width and height are 4.5 and 3.5 times the DPI (432 = 4.5 × 96, 336 = 3.5 × 96); fonts are
    // the vertical DPI over 4, 5 and 7; trails are 21600 over the horizontal DPI, as 21600 / 96 =
    // 225.
    QTest::newRow("96") << 96 << 96 << QSize(432, 336) << QVector<int>{24, 19, 13, 13, 13}
                        << 225;
    QTest::newRow("120") << 120 << 120 << QSize(540, 420) << QVector<int>{30, 24, 17, 17, 17}
                         << 180;
    QTest::newRow("144") << 144 << 144 << QSize(648, 504) << QVector<int>{36, 28, 20, 20, 20}
                         << 150;
    // The width and the trails follow the horizontal DPI; the height and the fonts the
    // vertical one.
    QTest::newRow("120 wide, 144 high")
        << 120 << 144 << QSize(540, 504) << QVector<int>{36, 28, 20, 20, 20} << 180;
    QTest::newRow("144 wide, 96 high")
        << 144 << 96 << QSize(648, 336) << QVector<int>{24, 19, 13, 13, 13} << 150;
}

void tst_Kelvra3F::sizeAndFontsFollowDpi()
{
    QFETCH(int, dpiX);
    QFETCH(int, dpiY);
    QFETCH(QSize, size);
    QFETCH(QVector<int>, pixelSizes);
    QFETCH(int, trails);

    QString measured;
    {
        // The metrics run in a child started while this object lives, so its Qt reads the changed
        // resources and size at startup; the scope puts the server back as soon as the child has
        // finished, and on a failed QVERIFY too.
        const ScreenDpi dpi(dpiX, dpiY);
        QProcess metrics;
        metrics.start(QStringLiteral(KELVRA3F_METRICS), QStringList());
        QVERIFY(metrics.waitForFinished(10000));
        measured = QString::fromLatin1(metrics.readAllStandardOutput()).trimmed();
    }

    // The expected output is the width, the height, the five pixel sizes and the trail count
    // separated by spaces, as 432 336 24 19 13 13 13 225 at 96 DPI.
    QStringList expected{QString::number(size.width()), QString::number(size.height())};
    for (int pixelSize : qAsConst(pixelSizes))
        expected << QString::number(pixelSize);
    expected << QString::number(trails);
    QCOMPARE(measured, expected.join(QLatin1Char(' ')));
}

QTEST_MAIN(tst_Kelvra3F)
#include "tst_Kelvra3F.moc"
