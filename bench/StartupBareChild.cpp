// The start-up benchmark's yardstick: a bare Qt Widgets program, linked with
// Qt Widgets alone, showing an empty window of the main window's size, or
// with "text" a window showing one line of text (whose first paint pays for
// setting up the system's fonts, as any window showing text does). It marks
// the stages it shares with the program: entering main, the application
// made, the window shown, its first paint.
//
//   bench_startup_bare [text] [stay]
#include "StartupChild.h"

#include <QApplication>
#include <QLabel>

#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    platform::EnableStartMarks();
    platform::MarkStart("process to main()");
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    const bool stay = bench::StayAsked(argc, argv);
    // Qt is given no arguments of the benchmark's, as the program is none.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    platform::MarkStart("application object");
    std::unique_ptr<QWidget> window =
        text ? std::make_unique<QLabel>(QStringLiteral("C, CMajor, CM")) : std::make_unique<QWidget>();
    window->resize(638, 500);
    // The title the benchmark looks for on a display.
    window->setWindowTitle(QStringLiteral("bench_startup_bare"));
    new bench::FirstPaintReporter(window.get(), stay);
    window->show();
    platform::MarkStart("window made and shown");
    return app.exec();
}
