// The trail animation widget and the open-window flags in the Kelvra.ini beside this binary.

#include "FlagFile.h"
#include "ProcessState.h"
#include "QtKelvra.h"
#include "RandomReplay.h"
#include "ResizeNow.h"
#include "TrailWalker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <signal.h>
#include <sys/stat.h>

class tst_QtKelvra : public QObject
{
    Q_OBJECT

public:
    // What the child processes of some tests do: another saver process on the same file.
    static int writeKeyRepeatedly(const QString &key);
    static int writeKeyOnce(const QString &key);
    static int openSaverAndDialog();
    static int printFlags();
    static int pollUntilSaverRuns();

private slots:
    void initTestCase();
    void cleanupTestCase();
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
    void eightProcessesWriteAtOnce_data();
    void eightProcessesWriteAtOnce();
    void straddledAccess_data();
    void straddledAccess();
    void leftOverLock_data();
    void leftOverLock();
    void turnHeldByStoppedWriter_data();
    void turnHeldByStoppedWriter();
    void everyContentHasATimeOfItsOwn_data();
    void everyContentHasATimeOfItsOwn();

private:
    static QString iniPath(const QString &directory = QCoreApplication::applicationDirPath())
    {
        return directory + "/Kelvra.ini";
    }
    static QVector<QPoint> &points(TrailWalker *walker) { return walker->points; }
    static void writeIni(const QByteArray &text,
                         const QString &directory = QCoreApplication::applicationDirPath());
    static void startChild(QProcess &child, const QString &directory, const QStringList &arguments,
                           const QByteArray &stopAt = QByteArray());
    static QByteArray flagsReadByAnotherProcess(const QString &directory);
    static QString flag(const QString &directory, const QString &key);
    template<typename... Columns>
    void addFileSystemRows(const QString &prefix, const Columns &...columns);

    // A loop-mounted ext4 whose inodes are too small for sub-second times, with a copy of this
    // binary; or, where it could not be made, why not.
    QTemporaryDir wholeSecondImage;
    QString wholeSecondDirectory;
    QString wholeSecondRefused;
};

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void removeFlagFiles(const QString &iniPath)
{
    for (const QString &path : {iniPath, iniPath + ".lock", iniPath + ".write.lock"}) {
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

} // namespace

void tst_QtKelvra::initTestCase()
{
    const QString image = wholeSecondImage.filePath("image");
    const QString mountPoint = wholeSecondImage.filePath("mounted");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(256 << 20)) {
        wholeSecondRefused = "no room for an ext4 image in " + wholeSecondImage.path();
        return;
    }
    file.close();
    if (!run("mkfs.ext4", {"-q", "-F", "-I", "128", image})) {
        wholeSecondRefused = "mkfs.ext4 -I 128 failed or is missing (e2fsprogs)";
        return;
    }
    if (!QDir().mkpath(mountPoint) || !run("mount", {"-o", "loop", image, mountPoint})) {
        wholeSecondRefused = "the kernel refused to loop-mount an ext4 image (root and a free "
                             "loop device are needed)";
        return;
    }
    wholeSecondDirectory = mountPoint;
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(),
                        mountPoint + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void tst_QtKelvra::cleanupTestCase()
{
    if (!wholeSecondDirectory.isEmpty())
        run("umount", {"--lazy", wholeSecondDirectory});
}

void tst_QtKelvra::writeIni(const QByteArray &text, const QString &directory)
{
    QFile file(iniPath(directory));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Runs the copy of this binary in `directory`, which shares the Kelvra.ini there.
void tst_QtKelvra::startChild(QProcess &child, const QString &directory,
                              const QStringList &arguments, const QByteArray &stopAt)
{
    if (!stopAt.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELVRA_STOP_AT", stopAt);
        environment.insert("LD_PRELOAD", STOP_AT_FLAG_FILE);
        // Under AddressSanitizer its runtime must come first, unless told that the order is
        // known to be harmless: the library only passes the calls on.
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        child.setProcessEnvironment(environment);
    }
    child.start(directory + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                arguments);
    QVERIFY(child.waitForStarted(10000));
}

QByteArray tst_QtKelvra::flagsReadByAnotherProcess(const QString &directory)
{
    QProcess reader;
    startChild(reader, directory, {QStringLiteral("--print-flags")});
    reader.waitForFinished(10000);
    return reader.readAllStandardOutput();
}

// Read from the text, not through a settings object: this process's settings would trust what
// they read before while the file's size and time are the same, and on a whole-second file
// system they may be.
QString tst_QtKelvra::flag(const QString &directory, const QString &key)
{
    QFile file(iniPath(directory));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray prefix = key.toUtf8() + '=';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return QString();
}

// The multi-process flag tests run in this binary's own directory and again on a file system
// that counts time in whole seconds, where size and time alone don't tell two writes apart.
template<typename... Columns>
void tst_QtKelvra::addFileSystemRows(const QString &prefix, const Columns &...columns)
{
    const QString directories[] = {QCoreApplication::applicationDirPath(), wholeSecondDirectory};
    const QString names[] = {"normal directory", "whole-second ext4"};
    for (int i = 0; i < 2; ++i)
        ((QTest::newRow(qPrintable(prefix + names[i])) << directories[i]) << ... << columns);
}

#define SKIP_WITHOUT(directory)                                                                  \
    if ((directory).isEmpty())                                                                   \
        QSKIP(qPrintable("no whole-second file system: " + wholeSecondRefused));

void tst_QtKelvra::init()
{
    removeFlagFiles(iniPath());
    if (!wholeSecondDirectory.isEmpty())
        removeFlagFiles(iniPath(wholeSecondDirectory));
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

    QCOMPARE(flagsReadByAnotherProcess(QCoreApplication::applicationDirPath()),
             QByteArray("1F=true 3F=false"));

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
    QTest::addColumn<QString>("blocker");

    QTest::newRow("directory in the file's place") << "directory:Kelvra.ini";
    QTest::newRow("directory in the lock's place") << "directory:Kelvra.ini.lock";
    QTest::newRow("directory in the write lock's place") << "directory:Kelvra.ini.write.lock";
    QTest::newRow("FIFO in the file's place") << "fifo:Kelvra.ini";
    QTest::newRow("read-only directory") << "read-only";
}

// Root may write anywhere, so the path is made unusable by something in the way or by a
// read-only mount. A write that can never succeed is dropped at once, and nothing hangs on a
// FIFO; the writes run in another process so that a hang shows as a time-out. The failed writes
// leave nothing that another process reads.
void tst_QtKelvra::unwritableIniPath()
{
    QFETCH(QString, blocker);
    const QString kind = blocker.section(':', 0, 0);
    QString directory = QCoreApplication::applicationDirPath();
    QTemporaryDir readOnly;
    bool mounted = false;
    const auto unmount = qScopeGuard([&readOnly, &mounted] {
        if (mounted)
            run("umount", {readOnly.path()});
    });
    if (kind == "read-only") {
        directory = readOnly.path();
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(),
                            directory + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        mounted = run("mount", {"--bind", directory, directory});
        if (!mounted)
            QSKIP("no bind mounts here, and root can write into any directory without one");
        QVERIFY(run("mount", {"-o", "remount,bind,ro", directory, directory}));
    }
    const QString path = directory + '/' + blocker.section(':', 1);
    if (kind == "directory")
        QVERIFY(QDir().mkpath(path));
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);

    QProcess writer;
    startChild(writer, directory, {QStringLiteral("--open-saver-and-dialog")});

    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitCode(), 0);
    // A generous bound: such a write costs well under a millisecond, a second where it waits.
    const int writesMs = writer.readAllStandardOutput().toInt();
    QVERIFY2(writesMs < 500, qPrintable(QStringLiteral("two failed writes took %1 ms").arg(writesMs)));
    QCOMPARE(flagsReadByAnotherProcess(directory), QByteArray("1F=false 3F=false"));
    if (kind != "read-only")
        QVERIFY(QFileInfo::exists(path));
}

// Each writer finds its own key as it last wrote it in the content that each of its writes
// changes: a write that another process undid shows as it happens, not only at the end, and so
// does a write dropped.
int tst_QtKelvra::writeKeyRepeatedly(const QString &key)
{
    const QtKelvra animation;
    bool last = false;
    for (int i = 0; i < 40; ++i) {
        bool written = false;
        bool found = false;
        FlagFile(animation.iniPath).write([&](QSettings &settings) {
            written = true;
            found = settings.value(key, QVariant()).toBool() == last;
            last = i % 2 == 1; // ends on true
            settings.setValue(key, QVariant(last));
        });
        if (!written) {
            std::fprintf(stderr, "%s: write %d dropped\n", qPrintable(key), i);
            return 1;
        }
        if (!found) {
            std::fprintf(stderr, "%s: write %d undone\n", qPrintable(key), i - 1);
            return 1;
        }
    }
    return 0;
}

int tst_QtKelvra::writeKeyOnce(const QString &key)
{
    QtKelvra animation;
    animation.writeFlag(key, true);
    return 0;
}

// Prints how long the two writes took, in milliseconds.
int tst_QtKelvra::openSaverAndDialog()
{
    QtKelvra animation;
    QElapsedTimer timer;
    timer.start();
    animation.setSaverRunning(true);
    animation.setConfigOpen(true);
    std::printf("%lld", timer.elapsed());
    return 0;
}

int tst_QtKelvra::printFlags()
{
    const QtKelvra animation;
    std::printf("1F=%s 3F=%s", animation.isSaverRunning() ? "true" : "false",
                animation.isConfigOpen() ? "true" : "false");
    return 0;
}

// As the preview polls, more often; gives up after three seconds.
int tst_QtKelvra::pollUntilSaverRuns()
{
    const QtKelvra animation;
    const QDeadlineTimer deadline(3000);
    bool running = animation.isSaverRunning();
    while (!running && !deadline.hasExpired()) {
        QThread::msleep(20);
        running = animation.isSaverRunning();
    }
    std::printf("1F=%s", running ? "true" : "false");
    return 0;
}

void tst_QtKelvra::eightProcessesWriteAtOnce_data()
{
    QTest::addColumn<QString>("directory");
    addFileSystemRows(QString());
}

void tst_QtKelvra::eightProcessesWriteAtOnce()
{
    QFETCH(QString, directory);
    SKIP_WITHOUT(directory);
    writeIni("[General]\n3F=true\n", directory);
    // Ended with the test, whatever its outcome.
    QProcess writers[8];
    for (int i = 0; i < 8; ++i)
        startChild(writers[i], directory, {QStringLiteral("--write-key"), QStringLiteral("W%1").arg(i)});
    // A bound against hangs: on a disk kept busy, the writes' flushes take their time.
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(120000));
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
    }

    for (int i = 0; i < 8; ++i)
        QCOMPARE(flag(directory, QStringLiteral("W%1").arg(i)), QStringLiteral("true"));
    QCOMPARE(flag(directory, "3F"), QStringLiteral("true"));
}

void tst_QtKelvra::straddledAccess_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("reading");

    addFileSystemRows("read, ", true);
    addFileSystemRows("write, ", false);
}

// A process is stopped between its read of the file and its look at the file's size and time,
// and another commits a flag meanwhile, if it can: were the commit to land, the first process
// would note the new size and time with the old content, and trust that content from then on
// (a read), or write it back (a write).
void tst_QtKelvra::straddledAccess()
{
    QFETCH(QString, directory);
    QFETCH(bool, reading);
    SKIP_WITHOUT(directory);
    writeIni("[General]\n1F=false\n3F=true\n", directory);

    QProcess straddler;
    startChild(straddler, directory,
               reading ? QStringList{"--poll-saver"} : QStringList{"--write-key-once", "S"}, "read");
    QVERIFY(ProcessState::waitUntilStopped(straddler.processId()));
    QProcess committer;
    startChild(committer, directory, {"--write-key-once", reading ? "1F" : "C"});
    // Long enough for the commit to land, well short of the time after which a waiter gives up
    // a turn held by a stopped process.
    committer.waitForFinished(1000);
    QCOMPARE(::kill(pid_t(straddler.processId()), SIGCONT), 0);

    QVERIFY(committer.state() == QProcess::NotRunning || committer.waitForFinished(10000));
    QCOMPARE(committer.exitCode(), 0);
    QVERIFY(straddler.waitForFinished(10000));
    QCOMPARE(straddler.exitCode(), 0);
    if (reading)
        QCOMPARE(straddler.readAllStandardOutput(), QByteArray("1F=true"));
    else
        QCOMPARE(flag(directory, "S"), QStringLiteral("true"));
    QCOMPARE(flag(directory, reading ? "1F" : "C"), QStringLiteral("true"));
    QCOMPARE(flag(directory, "3F"), QStringLiteral("true"));
}

void tst_QtKelvra::leftOverLock_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("lock");

    for (const QString lock : {".write.lock", ".lock"})
        addFileSystemRows("empty Kelvra.ini" + lock + ", ", lock);
}

// A process killed between making a lock and writing its id into it leaves it empty; QLockFile
// can't tell whose it is, and by default takes it for stale only after 30 s.
void tst_QtKelvra::leftOverLock()
{
    QFETCH(QString, directory);
    QFETCH(QString, lock);
    SKIP_WITHOUT(directory);
    QFile empty(iniPath(directory) + lock);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    QProcess writer;
    startChild(writer, directory, {"--write-key-once", "1F"});
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(flag(directory, "1F"), QStringLiteral("true"));
}

void tst_QtKelvra::turnHeldByStoppedWriter_data()
{
    QTest::addColumn<QString>("directory");
    addFileSystemRows(QString());
}

// A writer stopped with the turn (SIGSTOP, a debugger) keeps the others waiting only for a
// bounded time: they give the turn up, a write is dropped and a read goes on without it. The
// stopped writer's own write lands when it goes on.
void tst_QtKelvra::turnHeldByStoppedWriter()
{
    QFETCH(QString, directory);
    SKIP_WITHOUT(directory);
    writeIni("[General]\n3F=true\n", directory);

    QProcess stopped;
    startChild(stopped, directory, {"--write-key-once", "S"}, "open");
    QVERIFY(ProcessState::waitUntilStopped(stopped.processId()));
    QProcess writer;
    startChild(writer, directory, {"--write-key-once", "W"});
    QVERIFY(writer.waitForFinished(15000));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(flagsReadByAnotherProcess(directory), QByteArray("1F=false 3F=true"));
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGCONT), 0);
    QVERIFY(stopped.waitForFinished(10000));
    QCOMPARE(stopped.exitCode(), 0);

    QCOMPARE(flag(directory, "S"), QStringLiteral("true"));
    QCOMPARE(flag(directory, "3F"), QStringLiteral("true"));
}

void tst_QtKelvra::everyContentHasATimeOfItsOwn_data()
{
    QTest::addColumn<QByteArray>("before"); // each gives a file of the size that the write gives

    QTest::newRow("same size") << QByteArray("[General]\n1F=abcd\n");
    // Qt reports FormatError for the line it can't parse, and writes the file without it.
    QTest::newRow("hand-edited line") << QByteArray("[General]\n1F=false\nx\nk=a,b,c,d\n");
}

// Other processes trust what they read while the file's size and time stay the same. On a file
// system that counts whole seconds, a write within the second of the content before it, of the
// same size, would go unseen.
void tst_QtKelvra::everyContentHasATimeOfItsOwn()
{
    QFETCH(QByteArray, before);
    SKIP_WITHOUT(wholeSecondDirectory);
    // Just after a second has begun, so that the write comes within it; the file system's clock
    // may lag a few milliseconds behind.
    QThread::msleep(1050 - QTime::currentTime().msec());
    writeIni(before, wholeSecondDirectory);
    const QFileInfo written(iniPath(wholeSecondDirectory));
    const QDateTime writtenAt = written.lastModified();

    QProcess writer;
    startChild(writer, wholeSecondDirectory, {"--write-key-once", "1F"});
    QVERIFY(writer.waitForFinished(10000));

    const QFileInfo rewritten(iniPath(wholeSecondDirectory));
    QCOMPARE(flag(wholeSecondDirectory, "1F"), QStringLiteral("true"));
    QCOMPARE(rewritten.size(), written.size());
    QVERIFY(rewritten.lastModified() != writtenAt);
}

int main(int argc, char **argv)
{
    // The walker counts are checked at the test display's 96 dpi.
    qputenv("QT_FONT_DPI", "96");
    QApplication application(argc, argv);
    const QByteArray mode = argc >= 2 ? argv[1] : "";
    const QString key = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "--write-key")
        return tst_QtKelvra::writeKeyRepeatedly(key);
    if (mode == "--write-key-once")
        return tst_QtKelvra::writeKeyOnce(key);
    if (mode == "--open-saver-and-dialog")
        return tst_QtKelvra::openSaverAndDialog();
    if (mode == "--print-flags")
        return tst_QtKelvra::printFlags();
    if (mode == "--poll-saver")
        return tst_QtKelvra::pollUntilSaverRuns();
    tst_QtKelvra test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QtKelvra.moc"
