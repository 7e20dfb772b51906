// How long our embedded skin takes to decode and to load whole (decode,
// parse the description, fill every element), 50 runs each, in processor
// time. Goals: decode
// median under 4 ms and slowest under 8 ms; whole load median under 10 ms.
//
// Then the whole load of our skin with 8,000 and 20,000 caption-button
// sections added to its description, as a skin made by a careless tool may
// carry: every setting the load reads looks its section up, so the time
// must grow with the description's length, not with its square. Goals:
// 20,000 extra sections load in under a second, and each extra section
// costs as much with 20,000 as with 8,000.
#include "BenchSupport.h"
#include "skin/Lzh.h"
#include "skin/QuickIni.h"
#include "skin/Skin.h"
#include "skin/SkinPackage.h"
#include "skin/SkinPacker.h"
#include "skin/SkinReader.h"

#include <QBuffer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

using bench::Figures;
using bench::Measure;

namespace {

// Decode, parse and fill, as the skin component loads a package.
void LoadWhole(const QByteArray &package)
{
    skin::TSkinReader r;
    r.LoadPackage(package);
    QByteArray description;
    QString name;
    r.ExtractFirstMatching(QStringLiteral(".ini"), description, name);
    QBuffer buffer(&description);
    buffer.open(QIODevice::ReadOnly);
    skin::TQuickIni i;
    i.LoadFromStream(&buffer);
    skin::TSkin s;
    s.LoadSkinElements(i, r);
}

// Our package with that many caption-button sections after its own
// description, each with the keys a button reads and a picture that is
// not in the package.
QByteArray WithExtraSections(const QByteArray &package, int count)
{
    skin::TSkinReader reader;
    reader.LoadPackage(package);
    QList<skin::TSkinEntry> entries;
    for (const QString &name : reader.Names) {
        QByteArray content;
        reader.ExtractEntry(name, content);
        if (name.endsWith(QLatin1String(".ini")))
            for (int i = 0; i < count; ++i)
                content += "\r\n[ButtonExtra" + QByteArray::number(i) +
                           "]\r\nAction=5\r\nAlign=0\r\nXcoord=4\r\nYcoord=4\r\nVisibility=200\r\n"
                           "Visibility1=200\r\nframe=3\r\nButtonImage=extra.bmp\r\n";
        entries.append({name.toLatin1(), content});
    }
    return skin::PackSkin(entries);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray package = skin::EmbeddedSkinStream().mid(4);
    int32_t length = 0;
    std::memcpy(&length, package.constData(), 4);
    std::printf("skin package: %lld bytes packed, %d bytes decoded\n", static_cast<long long>(package.size()), length);

    const Figures decode = Measure(50, [&] {
        QByteArray out;
        out.reserve(length);
        qsizetype pos = 4;
        skin::TLZH().Unpack(
            length,
            [&](const uint8_t *buffer, int count, int &written) {
                out.append(reinterpret_cast<const char *>(buffer), count);
                written = count;
            },
            [&](uint8_t *buffer, int requested, int &delivered) {
                delivered = int(std::min<qsizetype>(package.size() - pos, requested));
                std::memcpy(buffer, package.constData() + pos, size_t(delivered));
                pos += delivered;
            });
    });
    std::printf("decode:      median %6.2f ms, slowest %6.2f ms  (goal: under 4 and 8 ms)\n", decode.median,
                decode.slowest);

    skin::TSkinReader reader;
    const Figures read = Measure(50, [&] { reader.LoadPackage(package); });
    std::printf("read:        median %6.2f ms, slowest %6.2f ms  (decode and tables)\n", read.median, read.slowest);

    QByteArray text;
    QString found;
    reader.ExtractFirstMatching(QStringLiteral(".ini"), text, found);
    skin::TQuickIni ini;
    const Figures parse = Measure(50, [&] {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        ini.LoadFromStream(&buffer);
    });
    std::printf("parse:       median %6.2f ms, slowest %6.2f ms\n", parse.median, parse.slowest);

    skin::TSkin skin;
    const Figures elements = Measure(50, [&] { skin.LoadSkinElements(ini, reader); });
    std::printf("elements:    median %6.2f ms, slowest %6.2f ms\n", elements.median, elements.slowest);

    const Figures whole = Measure(50, [&] { LoadWhole(package); });
    std::printf("whole load:  median %6.2f ms, slowest %6.2f ms  (goal: median under 10 ms)\n", whole.median,
                whole.slowest);

    double none = 0;
    for (const int extra : {0, 8000, 20000}) {
        const QByteArray bigger = WithExtraSections(package, extra);
        // Few runs of the long loads: one of them took a minute once.
        const Figures load = Measure(extra == 0 ? 20 : 3, [&] { LoadWhole(bigger); });
        if (extra == 0)
            none = load.median;
        std::printf("whole load with %5d extra sections: median %9.2f ms, slowest %9.2f ms", extra, load.median,
                    load.slowest);
        if (extra > 0)
            std::printf(", %7.2f us for each extra section", (load.median - none) * 1000 / extra);
        std::printf("\n");
    }
    std::printf("goals: 20000 extra sections under 1000 ms, each extra section costing as much with 20000 as "
                "with 8000\n");
    return 0;
}
