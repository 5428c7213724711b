// The full-screen saver window's close rules and its flag, on the offscreen platform.

#include "Kelvra1F.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

class tst_Kelvra1F : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twelfthMoveCloses_data();
    void twelfthMoveCloses();
    void pressOrKeyCloses_data();
    void pressOrKeyCloses();
    void otherInputDoesNothing_data();
    void otherInputDoesNothing();
    void closeQuitsTheApplication();
    void flagAndCursor();

private:
    static QString saverFlag();
    void showWindows(int count);

    std::vector<std::unique_ptr<Kelvra1F>> windows;
};

QString tst_Kelvra1F::saverFlag()
{
    const QSettings file(QCoreApplication::applicationDirPath() + "/Kelvra.ini",
                         QSettings::IniFormat);
    return file.value("1F").toString();
}

// The moves that bring the pointer in count as well: the count starts from zero before them
// (a high count would close the new windows at once) and again after them.
void tst_Kelvra1F::showWindows(int count)
{
    Kelvra1F::moveCount = 0;
    for (int i = 0; i < count; ++i) {
        windows.push_back(std::make_unique<Kelvra1F>());
        windows.back()->setGeometry(i * 400, 0, 400, 300);
        windows.back()->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.back().get()));
        QTest::mouseMove(windows.back().get(), QPoint(5, 5)); // the pointer enters
    }
    QCoreApplication::processEvents();
    Kelvra1F::moveCount = 0;
}

void tst_Kelvra1F::init()
{
    QFile::remove(QCoreApplication::applicationDirPath() + "/Kelvra.ini");
    showWindows(2);
}

void tst_Kelvra1F::cleanup()
{
    windows.clear();
}

void tst_Kelvra1F::twelfthMoveCloses_data()
{
    QTest::addColumn<QVector<int>>("windowOfMove"); // twelve moves, by window index

    QTest::newRow("all on one window") << QVector<int>(12, 0);
    QTest::newRow("six and six, alternating") << QVector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    QTest::newRow("eleven on one, the twelfth on the other")
        << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
}

// The count is shared: eleven moves anywhere change nothing, and the twelfth closes the window
// that receives it.
void tst_Kelvra1F::twelfthMoveCloses()
{
    QFETCH(QVector<int>, windowOfMove);
    for (int i = 0; i < 12; ++i) {
        QVERIFY(windows[0]->isVisible());
        QVERIFY(windows[1]->isVisible());
        QTest::mouseMove(windows[windowOfMove[i]].get(), QPoint(10 + i, 20 + i));
        QCoreApplication::processEvents();
    }
    const int last = windowOfMove.last();
    QVERIFY(!windows[last]->isVisible());
    QVERIFY(windows[1 - last]->isVisible());
}

void tst_Kelvra1F::pressOrKeyCloses_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("left button") << "left";
    QTest::newRow("right button") << "right";
    QTest::newRow("middle button") << "middle";
    QTest::newRow("letter key") << "a";
    QTest::newRow("shift key") << "shift";
}

void tst_Kelvra1F::pressOrKeyCloses()
{
    QFETCH(QString, input);
    Kelvra1F *window = windows[1].get();
    if (input == "left")
        QTest::mousePress(window, Qt::LeftButton);
    else if (input == "right")
        QTest::mousePress(window, Qt::RightButton);
    else if (input == "middle")
        QTest::mousePress(window, Qt::MiddleButton);
    else if (input == "a")
        QTest::keyPress(window, Qt::Key_A);
    else
        QTest::keyPress(window, Qt::Key_Shift);
    QVERIFY(!window->isVisible());
}

void tst_Kelvra1F::otherInputDoesNothing_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("wheel") << "wheel";
    QTest::newRow("button release") << "release";
    QTest::newRow("key release") << "key release";
}

// Neither closes nor counts as a move: eleven moves afterwards still change nothing.
void tst_Kelvra1F::otherInputDoesNothing()
{
    QFETCH(QString, input);
    Kelvra1F *window = windows[0].get();
    for (int i = 0; i < 3; ++i) {
        if (input == "wheel") {
            QWheelEvent wheel(QPointF(10, 10), QPointF(window->mapToGlobal(QPoint(10, 10))), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(window, &wheel);
        } else if (input == "release") {
            QTest::mouseRelease(window, Qt::LeftButton);
        } else {
            QTest::keyRelease(window, Qt::Key_A);
        }
    }
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QCOMPARE(Kelvra1F::moveCount, quint8(0));
}

// Closing any one window ends the event loop with 0, even while another is still shown.
void tst_Kelvra1F::closeQuitsTheApplication()
{
    QTimer::singleShot(0, windows[0].get(), &QWidget::close);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(windows[1]->isVisible());
}

// One flag for all windows: the first window destroyed clears it.
void tst_Kelvra1F::flagAndCursor()
{
    QCOMPARE(saverFlag(), QStringLiteral("true"));
    QCOMPARE(windows[0]->cursor().shape(), Qt::BlankCursor);
    QVERIFY(windows[0]->isWindow());

    windows.pop_back();
    QCOMPARE(saverFlag(), QStringLiteral("false"));
}

QTEST_MAIN(tst_Kelvra1F)
#include "tst_Kelvra1F.moc"
