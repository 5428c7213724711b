#include "Kelvra1F.h"
#include "Kelvra2F.h"
#include "Kelvra3F.h"
#include "Platform.h"

#include <QApplication>
#include <QStringList>

// The screen-saver host names the mode in the first argument: "/s" for the saver, "/p"
// and a window handle for the preview, anything else for the configuration dialog.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvra Qt"));
    Platform::prepareApplication();
    const QStringList arguments = QCoreApplication::arguments();
    // The application object has taken its own options out of argc by now.
    const QString mode = argc > 1 ? arguments.at(1).toLower() : QString();
    if (mode == QLatin1String("/s"))
        return Kelvra1F::launch();
    if (mode == QLatin1String("/p"))
        return Kelvra2F::launch(arguments);
    return Kelvra3F::launch();
}
