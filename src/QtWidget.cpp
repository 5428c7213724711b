#include "QtWidget.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

QtWidget::QtWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    pImage = new QImage(width(), height(), QImage::Format_ARGB32);
    // A paint can come before the first tick; show black rather than stale memory.
    pImage->fill(Qt::black);
    pTimer = new QTimer(this);
    setAttribute(Qt::WA_MouseTracking, true);
    // The string form binds to this class's slot even where a subclass declares one of the
    // same name: the lookup happens while the object is still a QtWidget.
    connect(pTimer, SIGNAL(timeout()), this, SLOT(slotTimer()), Qt::AutoConnection);
    pTimer->start(40);
}

QtWidget::~QtWidget()
{
    delete pImage;
}

void QtWidget::slotTimer()
{
    drawFrame();
    update();
}

void QtWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, *pImage);
}

void QtWidget::resizeEvent(QResizeEvent *)
{
    const QSize size(width(), height());
    if (pImage->isNull()) {
        // An empty size left a null image behind, and a null image never scales back up.
        *pImage = QImage(size, QImage::Format_ARGB32);
        pImage->fill(Qt::black);
    } else {
        *pImage = pImage->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
}
