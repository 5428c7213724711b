// Prints the configuration dialog's width and height and the pixel sizes of its labels,
// row by row, on one line. The DPI a Qt process sees on X11 is fixed when it connects, so
// tests that compare DPIs run this once per DPI.

#include "Kelvra3F.h"
#include "QtKelvra.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const Kelvra3F dialog;
    QTextStream out(stdout);
    out << dialog.width() << ' ' << dialog.height();
    const QLayout *labels = dialog.findChild<QtKelvra *>()->layout();
    for (int row = 0; row < labels->count(); ++row)
        out << ' ' << labels->itemAt(row)->widget()->font().pixelSize();
    out << '\n';
    return 0;
}
