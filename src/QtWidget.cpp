#include "QtWidget.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

// Every pixel of the frame is opaque, so its words read as RGB32 are the same colours. Drawn in
// that format onto the RGB32 backing store of a 24-bit screen, the frame is copied as it is
// instead of being blended pixel by pixel. The view shares the frame's pixels; nothing is
// copied or detached to make it.
QImage opaqueView(const QImage &frame)
{
    return QImage(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(),
                  QImage::Format_RGB32);
}

} // namespace

QtWidget::QtWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    pImage = new QImage(width(), height(), QImage::Format_ARGB32);
    // A paint can come before the first tick; show black rather than stale memory.
    pImage->fill(Qt::black);
    pTimer = new QTimer(this);
    setAttribute(Qt::WA_MouseTracking, true);
    // The frame image covers the whole widget, so Qt need not clear it before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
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
    painter.drawImage(0, 0, opaqueView(*pImage));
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
