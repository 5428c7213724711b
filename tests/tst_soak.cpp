// The animation for thousands of frames through empty, tiny and large sizes and back: run
// under the sanitizers, any stray write, overflow or leak on the way fails it.

#include "QtKelvra.h"

#include <QtTest>

class SoakAnimation : public QtKelvra
{
public:
    using QtKelvra::drawFrame;
    const QImage *frameImage() const { return pImage; }
};

class tst_soak : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framesThroughResizes();

private:
    void verifyFrame(const QSize &size) const;

    SoakAnimation *animation = nullptr;
};

void tst_soak::init()
{
    animation = new SoakAnimation;
    animation->show();
}

void tst_soak::cleanup()
{
    delete animation;
    animation = nullptr;
}

// A frame of the widget's size, opaque, with red as its only colour.
void tst_soak::verifyFrame(const QSize &size) const
{
    const QImage *image = animation->frameImage();
    if (size.isEmpty())
        return; // what the image holds at an empty size is not shown anywhere
    QCOMPARE(image->size(), size);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    for (int y = 0; y < image->height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image->constScanLine(y));
        for (int x = 0; x < image->width(); ++x) {
            if ((line[x] & 0xFF00FFFFu) != 0xFF000000u)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3")
                                     .arg(x).arg(y).arg(line[x], 8, 16, QLatin1Char('0'))));
        }
    }
}

void tst_soak::framesThroughResizes()
{
    struct Stage
    {
        QSize size;
        int frames;
    };
    // Long enough at the small sizes for many restarts; the large ones are there for the
    // rescale and for trails that outgrow their first storage.
    const Stage stages[] = {
        {{640, 480}, 400}, {{0, 0}, 50},    {{0, 300}, 50},   {{300, 0}, 50},
        {{1, 1}, 300},     {{1, 2}, 300},   {{6, 1}, 300},    {{7, 1}, 300},
        {{7, 2}, 300},     {{2, 7}, 300},   {{0, 0}, 50},     {{1920, 1080}, 300},
        {{3, 3}, 300},     {{300, 0}, 50},  {{3840, 2160}, 20}, {{0, 300}, 50},
        {{640, 480}, 400},
    };
    const QImage *image = animation->frameImage();
    for (const Stage &stage : stages) {
        animation->resize(stage.size);
        QCOMPARE(animation->size(), stage.size);
        for (int frame = 0; frame < stage.frames; ++frame)
            animation->drawFrame();
        verifyFrame(stage.size);
        if (QTest::currentTestFailed())
            return;
        // The paint at every size, the empty ones included.
        animation->repaint();
        QCOMPARE(animation->frameImage(), image);
    }
}

QTEST_MAIN(tst_soak)
#include "tst_soak.moc"
