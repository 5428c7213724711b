// The frame widget: its timer, its frame image across resizes, its window hints.

#include "QtWidget.h"
#include "ResizeNow.h"

#include <QImage>
#include <QTimer>
#include <QtTest>

// The smallest frame step: it stamps the frame's number into the image, so a paint shows
// which frame it copied.
class Frame : public QtWidget
{
    Q_OBJECT

public:
    using QtWidget::QtWidget;

    QImage *image() const { return pImage; }
    QTimer *timer() const { return pTimer; }

    int frames = 0;
    int ownSlotCalls = 0;
    int moves = 0;
    QVector<int> paintedFrames;

protected:
    void drawFrame() override
    {
        ++frames;
        if (!pImage->isNull())
            pImage->setPixel(0, 0, qRgba(frames % 256, 0, 0, 255));
    }

    void paintEvent(QPaintEvent *event) override
    {
        paintedFrames.append(qRed(pImage->pixel(0, 0)));
        QtWidget::paintEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *) override { ++moves; }

private slots:
    // Shares its name with the base's tick, as the preview's flag poll does; the frame timer
    // must not reach it.
    void slotTimer() { ++ownSlotCalls; }
};

class tst_QtWidget : public QObject
{
    Q_OBJECT

private slots:
    void timerDrivesTheFrameStep();
    void paintShowsTheLatestFrame();
    void resizeRescalesIntoTheSameImage();
    void resizeToTheSameSizeKeepsTheImage();
    void resizeFollowsTheWidgetNotTheEvent();
    void emptySizeAndBack();
    void childWidget();
    void topLevelWindow();
    void movesWithoutButtonArrive();
};

void tst_QtWidget::timerDrivesTheFrameStep()
{
    Frame frame;
    QCOMPARE(frame.timer()->interval(), 40);
    QVERIFY(frame.timer()->isActive());
    QVERIFY(!frame.timer()->isSingleShot());
    QCOMPARE(frame.timer()->parent(), &frame);

    QTRY_VERIFY(frame.frames >= 3);
    QCOMPARE(frame.ownSlotCalls, 0);
}

// A tick is the frame step followed by a repaint request: the paint that follows it shows
// that very frame.
void tst_QtWidget::paintShowsTheLatestFrame()
{
    Frame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.timer()->stop();
    QCoreApplication::processEvents();
    frame.paintedFrames.clear();

    for (int tick = 1; tick <= 3; ++tick) {
        const int before = frame.frames;
        QVERIFY(QMetaObject::invokeMethod(frame.timer(), "timeout"));
        QCOMPARE(frame.frames, before + 1);
        QTRY_COMPARE(frame.paintedFrames.size(), tick);
        QCOMPARE(frame.paintedFrames.last(), frame.frames % 256);
    }
}

void tst_QtWidget::resizeRescalesIntoTheSameImage()
{
    Frame frame;
    frame.timer()->stop();
    QImage *const image = frame.image();
    QCOMPARE(image->size(), QSize(640, 480));
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    // Left half white, right half blue: the stretch must keep the halves.
    image->fill(Qt::white);
    for (int y = 0; y < 480; ++y) {
        for (int x = 320; x < 640; ++x)
            image->setPixel(x, y, qRgb(0, 0, 255));
    }

    resizeNow(frame, QSize(1920, 1080));

    QCOMPARE(frame.image(), image);
    QCOMPARE(image->size(), QSize(1920, 1080));
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QCOMPARE(image->pixel(959, 540), qRgb(255, 255, 255));
    QCOMPARE(image->pixel(960, 540), qRgb(0, 0, 255));
    QCOMPARE(image->pixel(1919, 1079), qRgb(0, 0, 255));
}

void tst_QtWidget::resizeToTheSameSizeKeepsTheImage()
{
    Frame frame;
    frame.timer()->stop();
    resizeNow(frame, QSize(300, 200));
    const qint64 pixels = frame.image()->cacheKey();

    resizeNow(frame, QSize(300, 200));

    QCOMPARE(frame.image()->cacheKey(), pixels);
}

void tst_QtWidget::resizeFollowsTheWidgetNotTheEvent()
{
    Frame frame;
    frame.resize(300, 200);
    QResizeEvent event(QSize(10, 10), QSize(640, 480));
    QCoreApplication::sendEvent(&frame, &event);
    QCOMPARE(frame.image()->size(), QSize(300, 200));
}

// A null image never scales back up, so the way back from an empty size needs fresh pixels.
void tst_QtWidget::emptySizeAndBack()
{
    Frame frame;
    QImage *const image = frame.image();
    resizeNow(frame, QSize(0, 200));
    QTRY_VERIFY(frame.frames >= 1); // a tick on the empty image is harmless

    resizeNow(frame, QSize(320, 240));

    QCOMPARE(frame.image(), image);
    QCOMPARE(image->size(), QSize(320, 240));
    QCOMPARE(image->format(), QImage::Format_ARGB32);

    resizeNow(frame, QSize(320, 0));
    resizeNow(frame, QSize(64, 48));
    QCOMPARE(image->size(), QSize(64, 48));
}

void tst_QtWidget::childWidget()
{
    QWidget parent;
    auto *frame = new Frame(&parent);
    QVERIFY(!frame->isWindow());
    QCOMPARE(frame->image()->size(), QSize(100, 30));

    parent.resize(400, 300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    frame->resize(250, 120);
    QCOMPARE(frame->image()->size(), QSize(250, 120));
}

void tst_QtWidget::topLevelWindow()
{
    Frame frame;
    QVERIFY(frame.isWindow());
    QCOMPARE(frame.windowType(), Qt::Window);
    const Qt::WindowFlags hints = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    QCOMPARE(frame.windowFlags() & hints, hints);
    QVERIFY(frame.hasMouseTracking());
}

void tst_QtWidget::movesWithoutButtonArrive()
{
    Frame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::mouseMove(&frame, QPoint(10, 10)); // the pointer enters
    QCoreApplication::processEvents();
    frame.moves = 0;

    QTest::mouseMove(&frame, QPoint(20, 20));
    QTest::mouseMove(&frame, QPoint(30, 20));

    QTRY_COMPARE(frame.moves, 2);
}

QTEST_MAIN(tst_QtWidget)
#include "tst_QtWidget.moc"
