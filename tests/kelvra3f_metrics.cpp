// Prints the configuration dialog's width and height, the pixel sizes of its labels, row by
// row, and the number of trails an animation of a fixed width starts, on one line. The DPI a
// Qt process sees on X11 is fixed when it connects, so tests that compare DPIs run this once
// per DPI.

#include "Kelvra3F.h"
#include "QtKelvra.h"
#include "RandomReplay.h"
#include "ResizeNow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTextStream>

namespace {

const int animationWidth = 1440;

void printDialog(QTextStream &out)
{
    const Kelvra3F dialog;
    out << dialog.width() << ' ' << dialog.height();
    const QLayout *labels = dialog.findChild<QtKelvra *>()->layout();
    for (int row = 0; row < labels->count(); ++row)
        out << ' ' << labels->itemAt(row)->widget()->font().pixelSize();
}

// The trails are private, so they are counted by their draws: starting one takes two qrand()
// values, and the first value left after the resize shows how many were taken. At 15 dpi or
// more there are at most as many trails as pixels across.
int trailsStarted()
{
    QtKelvra animation;
    const QVector<int> draws = drawsAfter(1, 2 * animationWidth + 1);
    resizeNow(animation, QSize(animationWidth, 900));
    return draws.indexOf(qrand()) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTextStream out(stdout);
    printDialog(out);
    out << ' ' << trailsStarted() << '\n';
    return 0;
}
