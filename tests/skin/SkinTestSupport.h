#pragma once

#include "platform/ErrorHandler.h"
#include "skin/Lzh.h"
#include "skin/SkinPacker.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace skin::test {

// Collects the messages the skin code shows instead of opening boxes.
class ShownMessages {
public:
    ShownMessages()
    {
        platform::Application::SetPresenter([this](const QString &m) { messages.append(m); });
    }
    ~ShownMessages() { platform::Application::SetPresenter({}); }
    QStringList messages;
};

// Decodes a bare compressed stream to the given length; ranOut, when
// given, tells whether the stream ended before the length was decoded.
inline QByteArray Unpack(const QByteArray &compressed, qsizetype length, bool *ranOut = nullptr)
{
    QByteArray out;
    qsizetype pos = 0;
    TLZH decoder;
    decoder.Unpack(
        length,
        [&out](const uint8_t *buffer, int count, int &written) {
            out.append(reinterpret_cast<const char *>(buffer), count);
            written = count;
        },
        [&](uint8_t *buffer, int requested, int &delivered) {
            delivered = int(std::min<qsizetype>(compressed.size() - pos, requested));
            std::memcpy(buffer, compressed.constData() + pos, size_t(delivered));
            pos += delivered;
        });
    if (ranOut)
        *ranOut = decoder.InputRanOut();
    return out;
}

// A repeatable byte sequence (a linear congruential generator).
inline QByteArray Noise(qsizetype size, uint32_t seed, int alphabet = 256)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = char((seed >> 16) % uint32_t(alphabet));
    }
    return out;
}

// A Windows bitmap of width x height pixels in two colours, coded in runs
// of 8-bit pixels: a picture of millions of pixels in a few hundred
// kilobytes, which compress to a few thousand.
inline QByteArray RunLengthBitmap(int width, int height)
{
    const auto int32 = [](QByteArray &out, qint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((quint32(v) >> (8 * i)) & 0xFF));
    };
    const auto int16 = [](QByteArray &out, int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    QByteArray runs;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            runs.append(char(std::min(left, 255)));
            runs.append(char(y & 1));
        }
        runs.append(char(0));
        runs.append(char(y + 1 < height ? 0 : 1)); // end of the line, or of the picture
    }
    const int palette = 2 * 4;
    const qint32 offset = 14 + 40 + palette;
    QByteArray bmp = "BM";
    int32(bmp, offset + qint32(runs.size()));
    int32(bmp, 0);
    int32(bmp, offset);
    int32(bmp, 40);
    int32(bmp, width);
    int32(bmp, height);
    int16(bmp, 1);
    int16(bmp, 8);
    int32(bmp, 1); // run-length coded 8-bit pixels
    int32(bmp, qint32(runs.size()));
    int32(bmp, 2835);
    int32(bmp, 2835);
    int32(bmp, 2);
    int32(bmp, 0);
    bmp += QByteArray("\x20\x40\x60\x00\xF0\xE0\xD0\x00", palette);
    return bmp + runs;
}

// A small package whose one picture of 4096 x 4096 pixels is named by
// every picture key of the description, caption buttons many.
inline QByteArray HugePicturePackage(int captionButtons = 12)
{
    QByteArray ini = "[TitlebarSkin]\r\nSkinName=Huge\r\n[Personality]\r\n";
    for (const char *key : {"Top", "Left", "Right", "Bottom", "TextBack", "menuBar"})
        ini += QByteArray(key) + "=big.bmp\r\n";
    ini += "[Buttons]\r\nBitmap=big.bmp\r\nCheckButton=big.bmp\r\nRadioButton=big.bmp\r\n";
    ini += "[Progress]\r\nBitmap=big.bmp\r\nChunk=big.bmp\r\n[MDICONTROLS]\r\nImage=big.bmp\r\n";
    for (const char *section :
         {"GroupBoxEdge", "GroupBox", "Toolbars", "StatusBarEdges", "ComboButton", "SunkEdge", "ExtraImages",
          "Headerbar", "MenuItem", "MenuBackground", "Scrollbar", "HorzScroll", "VertScroll", "HorzScrollThumb",
          "VertScrollThumb", "Trackbar.ThumbHorz", "Trackbar.ThumbVert", "Tabs", "UpDown.Horz", "UpDown.Vert"})
        ini += "[" + QByteArray(section) + "]\r\nImage=big.bmp\r\nBorder=big.bmp\r\nGlyphImage=big.bmp\r\n";
    for (int i = 0; i < captionButtons; ++i)
        ini += "[Button" + QByteArray::number(i) + "]\r\nAction=2\r\nButtonImage=big.bmp\r\n";
    return PackSkin({{"huge.ini", ini}, {"big.bmp", RunLengthBitmap(4096, 4096)}});
}

} // namespace skin::test
