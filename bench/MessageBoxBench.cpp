// Message boxes with long texts: the processor time from making the box to
// its being on screen, for the program's box beside a plain Qt box given
// the same text, as every message was shown before. The texts: a short
// error, a 250-character pattern comment without blanks, a megabyte device
// name in the set-up dialog's error, and 3000 short lines.
//
//   bench_message_box [--runs N] [--platform NAME]
//
// Goal: the megabyte text's box on screen in under 200 ms (a plain box
// takes seconds), the others in under 30 ms.
#include "BenchSupport.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Shows the box, as a message does, and closes it once it is on screen.
void ShowAndClose(QMessageBox &box)
{
    QTimer::singleShot(0, &box, [&box] { box.done(0); });
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--platform") == 0)
            qputenv("QT_QPA_PLATFORM", argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    std::printf("screen %d x %d, %d runs each, processor time to the box on screen\n", screen.width(), screen.height(),
                runs);

    QString comment;
    for (int i = 1; i <= 50; ++i)
        comment += QStringLiteral("%1-").arg(i, 4, 10, QChar('0'));
    QStringList lines;
    for (int i = 1; i <= 3000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const struct {
        const char *what;
        QString text;
        double goal;
    } texts[] = {
        {"short error", QStringLiteral("Type de données incorrect pour 'Speed'"), 30},
        {"250-character comment", comment, 30},
        {"megabyte device name",
         "erreur OpenDevs(out): MIDI output Device " + QString(1024 * 1024, QChar('x')) + " not installed", 200},
        {"3000 lines", lines.join('\n'), 30},
    };

    // The first box of a run loads fonts and styles, which no later one pays.
    {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Erreur"), QStringLiteral("warm-up"), QMessageBox::Ok);
        ShowAndClose(box);
    }
    bool met = true;
    for (const auto &t : texts) {
        const bench::Figures ours = bench::Measure(runs, [&] {
            platform::TMessageBox box(QMessageBox::Critical, QStringLiteral("Erreur"), t.text, QMessageBox::Ok);
            ShowAndClose(box);
        });
        const bench::Figures plain = bench::Measure(runs, [&] {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Erreur"), t.text, QMessageBox::Ok);
            ShowAndClose(box);
        });
        std::printf("%-22s ours: median %8.1f ms, slowest %8.1f ms;  plain Qt box: median %8.1f ms, slowest %8.1f ms\n",
                    t.what, ours.median, ours.slowest, plain.median, plain.slowest);
        met = met && ours.slowest < t.goal;
    }
    std::printf("goal (megabyte text under 200 ms, the others under 30 ms): %s\n", met ? "met" : "NOT met");
    return 0;
}
