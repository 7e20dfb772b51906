// A camera-sized JPEG (12000 x 9000 by default) chosen as the main window's
// background: the time and the memory its reading takes at the size the
// picture is shown at (409 x 257), beside reading it whole, which Qt refuses
// under its usual limit on image memory and is measured here with the limit
// lifted. Memory is the growth of the process's peak resident size.
//
//   bench_big_picture [WIDTH HEIGHT]   (multiples of 8)
//
// Goal: read at the shown size in under 300 ms of processor time, the peak
// growing by under 32 MB; whole, the picture alone is 4 bytes a pixel.
#include "BenchSupport.h"
#include "TwoToneJpeg.h"
#include "ui/PanelResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// The peak resident size of the process so far, in MB.
double PeakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) / 8 * 8 : 12000;
    const int height = argc > 2 ? std::atoi(argv[2]) / 8 * 8 : 9000;
    const QSize shownAt(409, 257);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("camera.jpg"));
    {
        QFile jpeg(file);
        if (!jpeg.open(QIODevice::WriteOnly) || jpeg.write(hntest::TwoToneJpeg(width, height)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    std::printf("picture: %d x %d JPEG, %lld bytes\n", width, height, static_cast<long long>(QFile(file).size()));

    QImage shown;
    const double before = PeakMb();
    const bench::Figures scaled = bench::Measure(5, [&] { shown = ReadPictureToShow(file, shownAt); });
    const double scaledPeak = PeakMb() - before;
    std::printf("at the shown size: %d x %d, median %.1f ms, slowest %.1f ms, peak +%.1f MB\n", shown.width(),
                shown.height(), scaled.median, scaled.slowest, scaledPeak);

    QImageReader::setAllocationLimit(0);
    QImage whole;
    const bench::Figures full = bench::Measure(1, [&] { whole = QImageReader(file, "jpeg").read(); });
    std::printf("whole, without Qt's limit: %d x %d, %.1f ms, peak +%.1f MB\n", whole.width(), whole.height(),
                full.median, PeakMb() - before);

    const bool met = !shown.isNull() && scaled.median < 300 && scaledPeak < 32;
    std::printf("goal (under 300 ms and 32 MB at the shown size): %s\n", met ? "met" : "NOT met");
    return 0;
}
