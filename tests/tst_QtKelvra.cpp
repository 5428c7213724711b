// The trail animation widget and the open-window flags in the Kelvra.ini beside this binary.

#include "QtKelvra.h"
#include "RandomReplay.h"
#include "ResizeNow.h"
#include "TrailWalker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstdio>

class tst_QtKelvra : public QObject
{
    Q_OBJECT

public:
    // What the child processes of some tests do: another saver process on the same file.
    static int writeKeyRepeatedly(const QString &key);
    static int openSaverAndDialog();
    static int printFlags();

private slots:
    void init();

    void walkerCount_data();
    void walkerCount();
    void resizeStartsEveryTrailAfresh_data();
    void resizeStartsEveryTrailAfresh();
    void frameBeforeFirstResizeIsBlack();
    void laterWalkerPaintsLast();
    void iniPathIsBesideTheExecutable();
    void seededFromTheClock();

    void writtenFlagAsText();
    void readsCreateNoFile();
    void handEditedValues_data();
    void handEditedValues();
    void otherKeysSurviveWrites();
    void unwritableIniPath_data();
    void unwritableIniPath();
    void eightProcessesWriteAtOnce();

private:
    static QString iniPath() { return QCoreApplication::applicationDirPath() + "/Kelvra.ini"; }
    static QVector<QPoint> &points(TrailWalker *walker) { return walker->points; }
    static void writeIni(const QByteArray &text);
    static QByteArray flagsReadByAnotherProcess();
};

void tst_QtKelvra::writeIni(const QByteArray &text)
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray tst_QtKelvra::flagsReadByAnotherProcess()
{
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-flags")});
    reader.waitForFinished(10000);
    return reader.readAllStandardOutput();
}

void tst_QtKelvra::init()
{
    for (const QString &path : {iniPath(), iniPath() + ".lock", iniPath() + ".write.lock"}) {
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

void tst_QtKelvra::walkerCount_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("walkers");

    QTest::newRow("1920") << 1920 << 300;
    QTest::newRow("1366: multiply before dividing") << 1366 << 213;
    QTest::newRow("640") << 640 << 100;
    QTest::newRow("152") << 152 << 23;
    QTest::newRow("7") << 7 << 1;
    QTest::newRow("6: none") << 6 << 0;
}

void tst_QtKelvra::walkerCount()
{
    QFETCH(int, width);
    QFETCH(int, walkers);
    QtKelvra animation;
    QCOMPARE(animation.logicalDpiX(), 96);

    resizeNow(animation, QSize(width, 50));

    QCOMPARE(animation.walkers.size(), walkers);
    for (TrailWalker *walker : qAsConst(animation.walkers))
        QCOMPARE(points(walker).size(), 1);
}

void tst_QtKelvra::resizeStartsEveryTrailAfresh_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QSize>("after");

    QTest::newRow("first resize") << QSize() << QSize(200, 150);
    QTest::newRow("same size again") << QSize(200, 150) << QSize(200, 150);
    QTest::newRow("narrower") << QSize(640, 150) << QSize(200, 40);
    QTest::newRow("wider") << QSize(200, 40) << QSize(640, 150);
}

// Each walker takes a row draw, then its column draw, in list order.
void tst_QtKelvra::resizeStartsEveryTrailAfresh()
{
    QFETCH(QSize, before);
    QFETCH(QSize, after);
    QtKelvra animation;
    if (before.isValid()) {
        resizeNow(animation, before);
        for (int frame = 0; frame < 5; ++frame)
            animation.drawFrame();
    }

    const int count = after.width() * 15 / 96;
    const QVector<int> draws = drawsAfter(21, 2 * count);
    resizeNow(animation, after);

    QCOMPARE(animation.walkers.size(), count);
    for (int i = 0; i < count; ++i) {
        const QPoint start(draws[2 * i + 1] % after.width(), draws[2 * i] % after.height());
        QCOMPARE(points(animation.walkers[i]), QVector<QPoint>({start}));
    }
}

void tst_QtKelvra::frameBeforeFirstResizeIsBlack()
{
    QtKelvra animation;
    qRegisterMetaType<QImage *>();
    QSignalSpy frames(&animation, &QtWidget::drawEvent);
    animation.pImage->fill(Qt::white);

    QVERIFY(frames.wait());

    QCOMPARE(frames.first().first().value<QImage *>(), animation.pImage);
    QImage black(animation.size(), QImage::Format_ARGB32);
    black.fill(qRgba(0, 0, 0, 255));
    QCOMPARE(*animation.pImage, black);
}

void tst_QtKelvra::laterWalkerPaintsLast()
{
    QtKelvra animation;
    resizeNow(animation, QSize(13, 20)); // two walkers at 96 dpi
    QCOMPARE(animation.walkers.size(), 2);
    for (TrailWalker *walker : qAsConst(animation.walkers))
        points(walker) = {QPoint(5, 5)};
    // Colour, row step and column step of the first walker, then the second one's colour;
    // a seed whose two colours differ.
    uint seed = 1;
    while (drawsAfter(seed, 4)[0] % 256 == drawsAfter(seed, 4)[3] % 256)
        ++seed;
    const QVector<int> draws = drawsAfter(seed, 4);

    animation.drawFrame();

    QCOMPARE(animation.pImage->pixel(5, 5), qRgba(draws[3] % 256, 0, 0, 255));
}

void tst_QtKelvra::iniPathIsBesideTheExecutable()
{
    const QtKelvra animation;
    QCOMPARE(animation.iniPath, QCoreApplication::applicationDirPath() + "/Kelvra.ini");
}

// The seed is the time of day in milliseconds at construction, so each run draws other trails.
void tst_QtKelvra::seededFromTheClock()
{
    const int msPerDay = 24 * 60 * 60 * 1000;
    qsrand(uint(msPerDay)); // a seed that no time of day gives
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    const QtKelvra animation;
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    const QVector<int> draws = {qrand(), qrand(), qrand(), qrand()};

    bool seeded = false; // the interval may run over midnight
    for (int time = before; time != (after + 1) % msPerDay && !seeded; time = (time + 1) % msPerDay)
        seeded = drawsAfter(uint(time), draws.size()) == draws;
    QVERIFY(seeded);
}

void tst_QtKelvra::writtenFlagAsText()
{
    QtKelvra animation;
    animation.setSaverRunning(true);

    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains("[General]"));
    QVERIFY(lines.contains("1F=true"));
    QVERIFY(animation.isSaverRunning());

    QCOMPARE(flagsReadByAnotherProcess(), QByteArray("1F=true 3F=false"));

    animation.setSaverRunning(false);
    QVERIFY(!animation.isSaverRunning());
    QFile rewritten(iniPath());
    QVERIFY(rewritten.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(rewritten.readAll().split('\n').contains("1F=false"));
}

void tst_QtKelvra::readsCreateNoFile()
{
    const QtKelvra animation;
    QVERIFY(!animation.isSaverRunning());
    QVERIFY(!animation.isConfigOpen());
    QVERIFY(!QFile::exists(iniPath()));
}

void tst_QtKelvra::handEditedValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("value");

    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("yes") << QByteArray("yes") << true;
    QTest::newRow("False") << QByteArray("False") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void tst_QtKelvra::handEditedValues()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, value);
    writeIni("[General]\n1F=" + text + "\n3F=" + text + "\n");

    const QtKelvra animation;
    QCOMPARE(animation.isSaverRunning(), value);
    QCOMPARE(animation.isConfigOpen(), value);
}

void tst_QtKelvra::otherKeysSurviveWrites()
{
    writeIni("[General]\n3F=true\nnote=kept\n[Other]\nx=1\n");
    QtKelvra animation;

    animation.setSaverRunning(false);
    animation.setPreviewOpen(true);

    QVERIFY(animation.isConfigOpen());
    QVERIFY(!animation.isSaverRunning());
    const QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value("2F").toString(), QStringLiteral("true"));
    QCOMPARE(file.value("note").toString(), QStringLiteral("kept"));
    QCOMPARE(file.value("Other/x").toString(), QStringLiteral("1"));
}

void tst_QtKelvra::unwritableIniPath_data()
{
    QTest::addColumn<QString>("directory");

    QTest::newRow("directory in the file's place") << iniPath();
    QTest::newRow("directory in the lock's place") << iniPath() + ".lock";
    QTest::newRow("directory in the write lock's place") << iniPath() + ".write.lock";
}

// Root may write anywhere, so the path is made unusable by a directory. A lock that can never
// be had fails the write after a second instead of hanging it; the writes run in another
// process so that a hang shows as a time-out. The failed writes leave nothing that another
// process reads.
void tst_QtKelvra::unwritableIniPath()
{
    QFETCH(QString, directory);
    QVERIFY(QDir().mkpath(directory));

    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--open-saver-and-dialog")});

    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(QFileInfo(directory).isDir());
    QCOMPARE(flagsReadByAnotherProcess(), QByteArray("1F=false 3F=false"));
}

int tst_QtKelvra::writeKeyRepeatedly(const QString &key)
{
    QtKelvra animation;
    for (int i = 0; i < 40; ++i)
        animation.writeFlag(key, i % 2 == 1); // ends on true
    return 0;
}

int tst_QtKelvra::openSaverAndDialog()
{
    QtKelvra animation;
    animation.setSaverRunning(true);
    animation.setConfigOpen(true);
    return 0;
}

int tst_QtKelvra::printFlags()
{
    const QtKelvra animation;
    std::printf("1F=%s 3F=%s", animation.isSaverRunning() ? "true" : "false",
                animation.isConfigOpen() ? "true" : "false");
    return 0;
}

void tst_QtKelvra::eightProcessesWriteAtOnce()
{
    writeIni("[General]\n3F=true\n");
    QVector<QProcess *> writers;
    for (int i = 0; i < 8; ++i) {
        auto *writer = new QProcess(this);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--write-key"), QStringLiteral("W%1").arg(i)});
        writers.append(writer);
    }
    for (QProcess *writer : qAsConst(writers)) {
        QVERIFY(writer->waitForFinished(30000));
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
    }

    const QSettings file(iniPath(), QSettings::IniFormat);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(file.value(QStringLiteral("W%1").arg(i)).toString(), QStringLiteral("true"));
    QCOMPARE(file.value("3F").toString(), QStringLiteral("true"));
}

int main(int argc, char **argv)
{
    // The walker counts are checked at the test display's 96 dpi.
    qputenv("QT_FONT_DPI", "96");
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write-key") == 0)
        return tst_QtKelvra::writeKeyRepeatedly(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && qstrcmp(argv[1], "--open-saver-and-dialog") == 0)
        return tst_QtKelvra::openSaverAndDialog();
    if (argc == 2 && qstrcmp(argv[1], "--print-flags") == 0)
        return tst_QtKelvra::printFlags();
    tst_QtKelvra test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QtKelvra.moc"
