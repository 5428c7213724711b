#include "SaverRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <QThread>

SaverRun::SaverRun()
{
    QFile::copy(QStringLiteral(KELVRA_EXECUTABLE), directory() + QStringLiteral("/Kelvra.scr"));
    saver.setProgram(directory() + QStringLiteral("/Kelvra.scr"));
    saver.setWorkingDirectory(directory());
    saver.setProcessChannelMode(QProcess::SeparateChannels);
}

SaverRun::~SaverRun()
{
    if (saver.state() != QProcess::NotRunning) {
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
    const QSettings settings(iniPath(), QSettings::IniFormat);
    return settings.value(key).toString();
}

void SaverRun::writeIni(const QStringList &lines) const
{
    QFile file(iniPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[General]\n");
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
}

void SaverRun::start(const QStringList &arguments)
{
    saver.setArguments(arguments);
    saver.start();
    saver.waitForStarted(5000);
}

bool SaverRun::waitForFlag(const QString &key, const QString &text, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (flag(key) != text) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

quint32 SaverRun::waitForWindow(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const QByteArray found = Display::xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid())});
        const quint32 id = found.split('\n').value(0).trimmed().toUInt();
        if (id)
            return id;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return 0;
}

bool SaverRun::waitForExit(int timeoutMs)
{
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

void Display::setScreens(const QList<QSize> &sizes)
{
    QStringList layout;
    int x = 0;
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
        x += size.width();
    }
    QProcess::execute(QStringLiteral("xrandr"), layout);
}
