// The trail walker against a replayed random sequence: which pixels it writes, in which
// shade, and how many draws each frame takes.

#include "RandomReplay.h"
#include "TrailWalker.h"

#include <QImage>
#include <QtTest>

namespace {

// Stands for "not written this frame"; a walker only ever writes opaque reds.
const QRgb untouched = 0xFF0000FFu;

QRgb red(int draw)
{
    return qRgba(draw % 256, 0, 0, 255);
}

// The pixels that differ from `untouched`, row by row.
QVector<QPoint> writtenPixels(const QImage &image)
{
    QVector<QPoint> written;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != untouched)
                written.append(QPoint(x, y));
        }
    }
    return written;
}

} // namespace

class tst_TrailWalker : public QObject
{
    Q_OBJECT

private slots:
    void reset_data();
    void reset();
    void resetKeepsCapacity();
    void grow_data();
    void grow();
    void restart_data();
    void restart();
    void redZeroIsOpaqueBlack();
    void longRunKeepsItsShape_data();
    void longRunKeepsItsShape();
    void twoRowImagePaintsEveryOtherFrame();
    void emptyImage();

private:
    static QVector<QPoint> &points(TrailWalker &walker) { return walker.points; }
};

void tst_TrailWalker::reset_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("row");

    QTest::newRow("top row") << 640 << 0;
    QTest::newRow("middle") << 7 << 3;
    QTest::newRow("one column") << 1 << 5;
    QTest::newRow("below the image") << 640 << 1000;
}

void tst_TrailWalker::reset()
{
    QFETCH(int, width);
    QFETCH(int, row);
    QImage image(width, 10, QImage::Format_ARGB32);
    image.fill(untouched);
    TrailWalker walker(&image);
    points(walker) = {QPoint(1, 1), QPoint(1, 2)};

    const QVector<int> draws = drawsAfter(11, 2);
    walker.reset(row);

    QCOMPARE(points(walker), QVector<QPoint>({QPoint(draws[0] % width, row)}));
    QCOMPARE(qrand(), draws[1]); // one draw, no more
    QVERIFY(writtenPixels(image).isEmpty());
}

void tst_TrailWalker::resetKeepsCapacity()
{
    QImage image(8, 100, QImage::Format_ARGB32);
    TrailWalker walker(&image);
    walker.reset(0);
    for (int frame = 0; frame < 40; ++frame)
        walker.grow();
    const int capacity = points(walker).capacity();
    QVERIFY(points(walker).size() > 1);

    walker.reset(0);

    QCOMPARE(points(walker).size(), 1);
    QCOMPARE(points(walker).capacity(), capacity);
}

void tst_TrailWalker::grow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<QPoint>>("trail");
    QTest::addColumn<QVector<QPoint>>("painted"); // in draw order
    using Points = QVector<QPoint>;

    QTest::newRow("single point") << QSize(10, 10) << Points{{4, 3}} << Points{{4, 3}};
    QTest::newRow("whole trail, start to head")
        << QSize(10, 10) << Points{{2, 0}, {3, 2}, {3, 3}, {4, 5}}
        << Points{{2, 0}, {3, 2}, {3, 3}, {4, 5}};
    QTest::newRow("left the image and came back")
        << QSize(3, 10) << Points{{0, 0}, {-1, 1}, {0, 3}} << Points{{0, 0}, {0, 3}};
    QTest::newRow("head beyond the right edge")
        << QSize(3, 10) << Points{{2, 0}, {3, 2}, {4, 3}} << Points{{2, 0}};
    QTest::newRow("all points outside") << QSize(1, 10) << Points{{-1, 4}, {-2, 6}} << Points{};
    QTest::newRow("head on height - 2")
        << QSize(10, 10) << Points{{5, 7}, {5, 8}} << Points{{5, 7}, {5, 8}};
    QTest::newRow("two-row image, head on row 0") << QSize(10, 2) << Points{{3, 0}} << Points{{3, 0}};
}

// A frame: one draw per point inside the columns, in list order, then the row step and the
// column step of the new point.
void tst_TrailWalker::grow()
{
    QFETCH(QSize, size);
    QFETCH(QVector<QPoint>, trail);
    QFETCH(QVector<QPoint>, painted);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(untouched);
    TrailWalker walker(&image);
    points(walker) = trail;

    const QVector<int> draws = drawsAfter(7, painted.size() + 3);
    walker.grow();

    for (int i = 0; i < painted.size(); ++i)
        QCOMPARE(image.pixel(painted[i]), red(draws[i]));
    QCOMPARE(writtenPixels(image).size(), painted.size());
    const int rowStep = draws[painted.size()] % 2 + 1;
    const int columnStep = draws[painted.size() + 1] % 3 - 1;
    QVector<QPoint> grown = trail;
    grown.append(trail.last() + QPoint(columnStep, rowStep));
    QCOMPARE(points(walker), grown);
    QCOMPARE(qrand(), draws[painted.size() + 2]);
}

void tst_TrailWalker::restart_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<QPoint>>("trail");
    using Points = QVector<QPoint>;

    QTest::newRow("head on the last row") << QSize(10, 10) << Points{{5, 7}, {5, 9}};
    QTest::newRow("head below the image") << QSize(10, 10) << Points{{5, 8}, {6, 10}};
    QTest::newRow("one-row image") << QSize(10, 1) << Points{{3, 0}};
}

// A trail at the bottom is absent from this frame and starts again on the top row, at the
// price of one draw.
void tst_TrailWalker::restart()
{
    QFETCH(QSize, size);
    QFETCH(QVector<QPoint>, trail);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(untouched);
    TrailWalker walker(&image);
    points(walker) = trail;

    const QVector<int> draws = drawsAfter(9, 2);
    walker.grow();

    QVERIFY(writtenPixels(image).isEmpty());
    QCOMPARE(points(walker), QVector<QPoint>({QPoint(draws[0] % size.width(), 0)}));
    QCOMPARE(qrand(), draws[1]);
}

void tst_TrailWalker::redZeroIsOpaqueBlack()
{
    // A seed whose first draw has a red byte of 0.
    uint seed = 1;
    while (drawsAfter(seed, 1)[0] % 256 != 0)
        ++seed;
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(untouched);
    TrailWalker walker(&image);
    points(walker) = {QPoint(4, 3)};

    qsrand(seed);
    walker.grow();

    QCOMPARE(image.pixel(4, 3), qRgba(0, 0, 0, 255));
}

void tst_TrailWalker::longRunKeepsItsShape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("startRow");

    QTest::newRow("wide") << QSize(64, 40) << 0;
    QTest::newRow("three columns") << QSize(3, 40) << 5;
    QTest::newRow("one column") << QSize(1, 30) << 0;
    QTest::newRow("one row") << QSize(10, 1) << 0;
    QTest::newRow("started on the last row") << QSize(10, 20) << 19;
    QTest::newRow("started below the image") << QSize(10, 20) << 25;
}

// Over many frames and restarts: the last row is never painted, a frame paints exactly the
// points inside the columns, and the trail steps one or two rows down and at most one column
// sideways.
void tst_TrailWalker::longRunKeepsItsShape()
{
    QFETCH(QSize, size);
    QFETCH(int, startRow);
    QImage image(size, QImage::Format_ARGB32);
    TrailWalker walker(&image);
    qsrand(3);
    walker.reset(startRow);

    for (int frame = 0; frame < 500; ++frame) {
        const QVector<QPoint> before = points(walker);
        image.fill(untouched);
        walker.grow();
        const QVector<QPoint> after = points(walker);
        const QVector<QPoint> written = writtenPixels(image);

        if (before.last().y() >= size.height() - 1) {
            QVERIFY(written.isEmpty());
            QCOMPARE(after.size(), 1);
            QCOMPARE(after[0].y(), 0);
            QVERIFY(after[0].x() >= 0 && after[0].x() < size.width());
            continue;
        }
        QVector<QPoint> inside;
        for (const QPoint &point : before) {
            if (point.x() >= 0 && point.x() < size.width())
                inside.append(point);
        }
        QCOMPARE(written.size(), inside.size()); // written is ordered by row, like the trail
        QCOMPARE(written, inside);
        QVERIFY(written.isEmpty() || written.last().y() < size.height() - 1);
        QCOMPARE(after.size(), before.size() + 1);
        const QPoint step = after.last() - before.last();
        QVERIFY2(step.y() == 1 || step.y() == 2, qPrintable(QString::number(step.y())));
        QVERIFY2(qAbs(step.x()) <= 1, qPrintable(QString::number(step.x())));
    }
}

void tst_TrailWalker::twoRowImagePaintsEveryOtherFrame()
{
    QImage image(10, 2, QImage::Format_ARGB32);
    TrailWalker walker(&image);
    qsrand(5);
    walker.reset(0);

    for (int frame = 0; frame < 20; ++frame) {
        image.fill(untouched);
        const QPoint start = points(walker).first();
        walker.grow();
        const QVector<QPoint> written = writtenPixels(image);
        if (frame % 2 == 0)
            QCOMPARE(written, QVector<QPoint>({start}));
        else
            QVERIFY(written.isEmpty());
    }
}

// A null image has no column to start on: nothing may divide by its width or write into it,
// and once it has pixels again the trail starts as usual.
void tst_TrailWalker::emptyImage()
{
    QImage image;
    TrailWalker walker(&image);
    walker.reset(3);
    walker.grow();
    walker.grow();
    QVERIFY(image.isNull());

    image = QImage(10, 10, QImage::Format_ARGB32);
    image.fill(untouched);
    walker.grow(); // restarts on the top row
    QCOMPARE(points(walker).size(), 1);
    QCOMPARE(points(walker).first().y(), 0);
    walker.grow();
    QCOMPARE(writtenPixels(image), QVector<QPoint>({points(walker).first()}));
}

QTEST_GUILESS_MAIN(tst_TrailWalker)
#include "tst_TrailWalker.moc"
