// Measures the saver's frame path against its floor: the work its rules cannot avoid.
//
// For each screen size the widget runs until every trail has restarted at least once, so the
// trails have their steady-state lengths. Then four figures are taken:
//   frame        QtKelvra::drawFrame: black fill, every trail painted and grown
//   paint        the widget's paint of that frame onto an image of the X11 backing store's
//                format (RGB32, the format of a 24-bit visual)
//   floor_frame  one fill of the image's words, one qrand() and one store per point the
//                frame paints, two draws per growing trail and one per restarting trail
//   floor_copy   one copy of the image's words
// and the ratios measured / floor are printed at the end.
//
// The floor's points come from a plain implementation of the animation that starts from the
// same seed as the widget; it runs on a thread of its own (qrand() keeps one sequence per
// thread) and also checks that the widget's frame has exactly its pixels.

#include "QtKelvra.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint seed = 12345;
const quint32 black = 0xFF000000u;

class Animation : public QtKelvra
{
public:
    using QtKelvra::drawFrame;
    const QImage &frameImage() const { return *pImage; }
};

// The animation as plainly as its rules can be written.
class PlainAnimation
{
public:
    PlainAnimation(int width, int height, int count)
        : image(width, height, QImage::Format_ARGB32), trails(count)
    {
        for (QVector<QPoint> &trail : trails) {
            const int row = qrand() % height;
            trail = {QPoint(qrand() % width, row)};
        }
    }

    void frame()
    {
        image.fill(black);
        for (QVector<QPoint> &trail : trails) {
            const QPoint head = trail.last();
            if (head.y() >= image.height() - 1) {
                trail = {QPoint(qrand() % image.width(), 0)};
                continue;
            }
            for (const QPoint &point : qAsConst(trail)) {
                if (point.x() < 0 || point.x() >= image.width())
                    continue;
                auto *line = reinterpret_cast<quint32 *>(image.scanLine(point.y()));
                line[point.x()] = black | quint32(qrand() & 0xFF) << 16;
            }
            const int down = qrand() % 2 + 1;
            const int sideways = qrand() % 3 - 1;
            trail.append(QPoint(head.x() + sideways, head.y() + down));
        }
    }

    QImage image;
    QVector<QVector<QPoint>> trails;
};

// The points that the next frame paints, as word offsets into the image, and how many trails
// grow in it (the others restart).
struct FloorWork
{
    std::vector<int> pointOffsets;
    std::vector<int> pointsPerTrail;
    std::vector<bool> growing;
};

FloorWork floorWork(const PlainAnimation &plain)
{
    FloorWork work;
    const int width = plain.image.width();
    for (const QVector<QPoint> &trail : plain.trails) {
        const bool grows = trail.last().y() < plain.image.height() - 1;
        int painted = 0;
        for (const QPoint &point : trail) {
            if (grows && point.x() >= 0 && point.x() < width) {
                work.pointOffsets.push_back(point.y() * width + point.x());
                ++painted;
            }
        }
        work.pointsPerTrail.push_back(painted);
        work.growing.push_back(grows);
    }
    return work;
}

// One screen size, brought to the steady state once and shared by its four benchmarks.
struct Screen
{
    Screen(int width, int height)
    {
        // A trail from row 0 reaches the bottom in about height / 1.5 frames; after
        // 3 / 4 height frames every trail has restarted, whatever its start row.
        const int warmUpFrames = height * 3 / 4;
        const int count = width * 15 / 96;

        std::unique_ptr<PlainAnimation> plain;
        std::thread reference([&] {
            qsrand(seed);
            plain.reset(new PlainAnimation(width, height, count));
            for (int frame = 0; frame < warmUpFrames; ++frame)
                plain->frame();
        });

        animation.setGeometry(0, 0, width, height);
        if (animation.logicalDpiX() != 96)
            qFatal("logical dpi %d, not 96: run with QT_FONT_DPI=96", animation.logicalDpiX());
        qsrand(seed);
        animation.show(); // sends the resize event that creates and starts the trails
        for (int frame = 0; frame < warmUpFrames; ++frame)
            animation.drawFrame();
        reference.join();

        if (animation.size() != QSize(width, height))
            qFatal("the platform gave the window %dx%d", animation.width(), animation.height());
        matchesPlain = animation.frameImage() == plain->image;
        work = floorWork(*plain);
        backing = QImage(width, height, QImage::Format_RGB32);
        floorImage.assign(size_t(width) * size_t(height), black);
        floorBacking.assign(floorImage.size(), 0);
    }

    Animation animation;
    QImage backing;
    FloorWork work;
    std::vector<quint32> floorImage;
    std::vector<quint32> floorBacking;
    bool matchesPlain = false;
};

std::map<std::string, std::unique_ptr<Screen>> screens;

Screen &screen(int width, int height)
{
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    std::unique_ptr<Screen> &entry = screens[name];
    if (!entry)
        entry.reset(new Screen(width, height));
    return *entry;
}

void frame(benchmark::State &state, int width, int height)
{
    Screen &s = screen(width, height);
    for (auto _ : state)
        s.animation.drawFrame();
    state.counters["points"] = double(s.work.pointOffsets.size());
    state.counters["trails"] = double(s.work.growing.size());
}

void paint(benchmark::State &state, int width, int height)
{
    Screen &s = screen(width, height);
    for (auto _ : state)
        s.animation.render(&s.backing, QPoint(), QRegion(), QWidget::RenderFlags());
}

void floorFrame(benchmark::State &state, int width, int height)
{
    Screen &s = screen(width, height);
    quint32 *const words = s.floorImage.data();
    const size_t wordCount = s.floorImage.size();
    const int *const offsets = s.work.pointOffsets.data();
    const std::vector<int> &pointsPerTrail = s.work.pointsPerTrail;
    const std::vector<bool> &growing = s.work.growing;
    for (auto _ : state) {
        std::fill_n(words, wordCount, black);
        const int *offset = offsets;
        for (size_t trail = 0; trail < growing.size(); ++trail) {
            for (const int *end = offset + pointsPerTrail[trail]; offset != end; ++offset)
                words[*offset] = black | quint32(qrand() & 0xFF) << 16;
            benchmark::DoNotOptimize(qrand());
            if (growing[trail])
                benchmark::DoNotOptimize(qrand());
        }
        benchmark::ClobberMemory();
    }
}

void floorCopy(benchmark::State &state, int width, int height)
{
    Screen &s = screen(width, height);
    for (auto _ : state) {
        std::memcpy(s.floorBacking.data(), s.floorImage.data(), s.floorImage.size() * 4);
        benchmark::ClobberMemory();
    }
}

// Prints the usual table, keeps each run's CPU time, and ends with the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                milliseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    void printRatios(const std::vector<std::string> &sizes)
    {
        std::printf("\n%-10s %9s %9s %6s %9s %9s %6s %9s %9s %6s %s\n", "size", "frame",
                    "floor", "ratio", "paint", "copy", "ratio", "total", "floor", "ratio",
                    "pixels");
        for (const std::string &size : sizes) {
            const double frame = time("frame/" + size), floorFrame = time("floor_frame/" + size);
            const double paint = time("paint/" + size), floorCopy = time("floor_copy/" + size);
            if (frame <= 0 || paint <= 0 || floorFrame <= 0 || floorCopy <= 0)
                continue;
            std::printf("%-10s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %s\n",
                        size.c_str(), frame, floorFrame, frame / floorFrame, paint, floorCopy,
                        paint / floorCopy, frame + paint, floorFrame + floorCopy,
                        (frame + paint) / (floorFrame + floorCopy),
                        screens[size]->matchesPlain ? "as the plain animation" : "DIFFER");
        }
        std::printf("(CPU milliseconds per frame, the least of the repetitions; goal: total ratio at most 1.3)\n");
    }

private:
    double time(const std::string &name) const
    {
        const auto found = milliseconds.find(name);
        return found == milliseconds.end() ? 0 : found->second;
    }

    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform reports 100 dpi; the figures are for 96.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {3840, 2160}, {7680, 4320}};
    std::vector<std::string> names;
    for (const auto &size : sizes) {
        const int w = size.first, h = size.second;
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        names.push_back(name);
        using Body = void (*)(benchmark::State &, int, int);
        for (const auto &entry : std::vector<std::pair<const char *, Body>>{
                 {"frame/", frame}, {"paint/", paint},
                 {"floor_frame/", floorFrame}, {"floor_copy/", floorCopy}}) {
            // Other work on the machine only ever adds time: the least of several runs is
            // the figure that compares.
            benchmark::RegisterBenchmark((entry.first + name).c_str(), entry.second, w, h)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("min", [](const std::vector<double> &times) {
                    return *std::min_element(times.begin(), times.end());
                })
                ->DisplayAggregatesOnly(true);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(names);
    const bool allMatch = std::all_of(screens.begin(), screens.end(),
                                      [](const auto &entry) { return entry.second->matchesPlain; });
    screens.clear();
    benchmark::Shutdown();
    return allMatch ? 0 : 1;
}
