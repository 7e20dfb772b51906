#pragma once

// A colour JPEG of any size up to 65,528 pixels a side, made in a moment and
// with next to no memory, as a test needs a camera-sized picture without
// keeping a big file: its left half is white and its right half mid grey.
// Every 8 x 8 block is flat, so each is only its first coefficient, and the
// picture's bytes are a few bits a block. Width and height are multiples of 8.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>

namespace hntest {

namespace detail {

// Entropy-coded bits, with a zero byte stuffed after each 0xFF as the format
// asks; the last byte is filled with ones.
class TJpegBits {
public:
    explicit TJpegBits(QByteArray &out) : FOut(out) {}

    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            FByte = uint8_t(FByte << 1 | ((bits >> i) & 1));
            if (++FCount == 8)
                Flush();
        }
    }

    void Finish()
    {
        while (FCount != 0)
            Put(1, 1);
    }

private:
    void Flush()
    {
        FOut.append(char(FByte));
        if (FByte == 0xFF)
            FOut.append('\0');
        FByte = 0;
        FCount = 0;
    }

    QByteArray &FOut;
    uint8_t FByte = 0;
    int FCount = 0;
};

inline void PutMarker(QByteArray &out, uint8_t marker, const QByteArray &body)
{
    const int length = int(body.size()) + 2;
    out.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF)).append(body);
}

inline QByteArray Word(int value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

} // namespace detail

inline QByteArray TwoToneJpeg(int width, int height)
{
    using detail::PutMarker;
    using detail::Word;
    QByteArray out("\xFF\xD8", 2);

    // One quantisation table of ones: a block's first coefficient is eight
    // times its level above mid grey.
    PutMarker(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));

    // Three components, none subsampled, all with that table.
    QByteArray frame = QByteArray(1, '\x08') + Word(height) + Word(width) + '\x03';
    for (char id : {'\1', '\2', '\3'})
        frame.append(id).append('\x11').append('\0');
    PutMarker(out, 0xC0, frame);

    // First coefficients: "0" no change, "10" then ten bits a change of up
    // to 1023. The others: "0" the end of the block.
    QByteArray dc(1, '\x00');
    dc += QByteArray("\x01\x01", 2) + QByteArray(14, '\0') + QByteArray("\x00\x0A", 2);
    PutMarker(out, 0xC4, dc);
    QByteArray ac(1, '\x10');
    ac += QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\x00');
    PutMarker(out, 0xC4, ac);

    QByteArray scan(1, '\x03');
    for (char id : {'\1', '\2', '\3'})
        scan.append(id).append('\0');
    scan.append('\0').append('\x3F').append('\0');
    PutMarker(out, 0xDA, scan);

    constexpr int WhiteStep = 8 * 127; // mid grey (128) up to white (255)
    detail::TJpegBits bits(out);
    const auto luminanceStep = [&](int change) {
        if (change == 0) {
            bits.Put(0, 1);
            return;
        }
        bits.Put(0b10, 2);
        bits.Put(uint32_t(change > 0 ? change : change + 1023), 10);
    };
    const int blocksWide = width / 8;
    int level = 0; // of the last luminance block, above mid grey
    for (int row = 0; row < height / 8; ++row) {
        for (int column = 0; column < blocksWide; ++column) {
            const int wanted = column < blocksWide / 2 ? WhiteStep : 0;
            luminanceStep(wanted - level);
            level = wanted;
            bits.Put(0, 1); // end of the luminance block
            bits.Put(0, 2); // both colour blocks: no change, end
            bits.Put(0, 2);
        }
    }
    bits.Finish();
    out.append("\xFF\xD9", 2);
    return out;
}

// Where a JPEG's first scan's coded data begins: after the segments before
// it, each skipped by its length, and the scan's own header. -1 if it has no
// scan.
inline int FirstScanData(const QByteArray &jpeg)
{
    int at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        const int length = uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]);
        at += 2 + length;
        if (marker == 0xDA)
            return at;
    }
    return -1;
}

// The JPEG as a download or a copy broken off part way leaves it: its
// segments whole, then only the given share of the rest.
inline QByteArray CutShort(const QByteArray &jpeg, double kept = 0.5)
{
    const int data = FirstScanData(jpeg);
    return jpeg.left(data + int((jpeg.size() - data) * kept));
}

// A 400 x 256 picture cut short, written to the file; false if it could not be.
inline bool WriteCutShortJpeg(const QString &fileName)
{
    QFile file(fileName);
    const QByteArray bytes = CutShort(TwoToneJpeg(400, 256));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the program says of such a picture, in English (1) and in French (2).
inline QString DamagedPictureMessage(int language, const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    return language == 2 ? "Impossible de lire l'image " + shown +
                               " : le fichier est endommagé et seule une partie de l'image a pu être lue"
                         : "Cannot read the picture " + shown +
                               ": the file is damaged and only part of the picture could be read";
}

} // namespace hntest
