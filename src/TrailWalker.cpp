#include "TrailWalker.h"

#include <QImage>
#include <QtGlobal>

TrailWalker::TrailWalker(QImage *image)
    : pImage(image)
{
}

void TrailWalker::reset(const int &y)
{
    points.clear(); // keeps the capacity, so a restart allocates nothing
    const int width = pImage->width();
    if (width <= 0)
        return; // no column to start on; grow() tries again
    points.append(QPoint(qrand() % width, y));
}

void TrailWalker::grow()
{
    // The last row is never drawn: a head on it, or below it, ends the trail.
    if (points.isEmpty() || points.last().y() >= pImage->height() - 1) {
        reset(0);
        return;
    }
    const QPoint head = points.last();
    paint();
    step(head);
}

void TrailWalker::paint()
{
    const int width = pImage->width();
    const int wordsPerLine = pImage->bytesPerLine() / int(sizeof(QRgb));
    // One detach for the whole trail instead of one per point; each point's scan line is
    // then found by its row alone.
    QRgb *const pixels = reinterpret_cast<QRgb *>(pImage->bits());
    for (const QPoint &point : qAsConst(points)) {
        // Points that wandered off the sides still steer the trail but are not drawn.
        if (point.x() < 0 || point.x() >= width)
            continue;
        QRgb *const line = pixels + qptrdiff(point.y()) * wordsPerLine;
        const int red = qrand() & 0xFF;
        line[point.x()] = 0xFF000000u | (QRgb(red) << 16);
    }
}

void TrailWalker::step(const QPoint &head)
{
    const int down = qrand() % 2 + 1;
    const int sideways = qrand() % 3 - 1;
    points.append(QPoint(head.x() + sideways, head.y() + down));
}
