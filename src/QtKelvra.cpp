#include "QtKelvra.h"

#include "FlagFile.h"
#include "TrailWalker.h"

#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QTime>
#include <QtGlobal>

QtKelvra::QtKelvra(QWidget *parent)
    : QtWidget(parent)
    , iniPath(QCoreApplication::applicationDirPath() + QStringLiteral("/Kelvra.ini"))
{
    qsrand(uint(QTime::currentTime().msecsSinceStartOfDay()));
}

QtKelvra::~QtKelvra()
{
    qDeleteAll(walkers);
}

void QtKelvra::drawFrame()
{
    pImage->fill(Qt::black);
    for (TrailWalker *walker : qAsConst(walkers))
        walker->grow();
    emit drawEvent(pImage);
}

void QtKelvra::resizeEvent(QResizeEvent *event)
{
    QtWidget::resizeEvent(event);
    // An empty frame has no row or column to start a trail on.
    const bool empty = width() <= 0 || height() <= 0;
    setWalkerCount(empty ? 0 : width() * 15 / logicalDpiX());
    for (TrailWalker *walker : qAsConst(walkers)) {
        const int row = qrand();
        walker->reset(row % height());
    }
}

void QtKelvra::setWalkerCount(const int &count)
{
    qDeleteAll(walkers);
    walkers.resize(count);
    for (TrailWalker *&walker : walkers)
        walker = new TrailWalker(pImage);
}

bool QtKelvra::isSaverRunning() const
{
    return readFlag(QStringLiteral("1F"));
}

bool QtKelvra::isConfigOpen() const
{
    return readFlag(QStringLiteral("3F"));
}

void QtKelvra::setSaverRunning(const bool &running)
{
    writeFlag(QStringLiteral("1F"), running);
}

void QtKelvra::setPreviewOpen(const bool &open)
{
    writeFlag(QStringLiteral("2F"), open);
}

void QtKelvra::setConfigOpen(const bool &open)
{
    writeFlag(QStringLiteral("3F"), open);
}

// Each access opens the file anew, so every read sees what other processes wrote since.
bool QtKelvra::readFlag(const QString &key) const
{
    return FlagFile(iniPath).read([&key](const QSettings &settings) {
        return settings.value(key, QVariant()).toBool();
    });
}

// The settings object changes only this key in the file as it is now.
void QtKelvra::writeFlag(const QString &key, const bool &value)
{
    FlagFile(iniPath).write([&key, &value](QSettings &settings) {
        settings.setValue(key, QVariant(value));
    });
}
