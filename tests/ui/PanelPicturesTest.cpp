#include "ui/PanelResources.h"

#include "platform/EarlyWork.h"
#include "ui/Staff.h"

#include "TwoToneJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// The pictures live inside the ui library; a library's embedded files are
// lost silently unless registered, so load each one as the windows will.
TEST(PanelPictures, AreEmbeddedWithTheSizesTheWindowsPlaceThemAt)
{
    InitPanelResources();
    InitPanelResources(); // harmless twice
    struct Case {
        const char *path;
        QSize size;
    };
    const Case cases[] = {
        {PanelKeyboardPicture, {616, 105}}, {PanelPlayPicture, {128, 32}},        {PanelSwitchOnPicture, {30, 18}},
        {PanelSwitchOffPicture, {30, 18}},  {PanelDefaultBackground, {409, 257}}, {PanelIcon, {64, 64}},
        {PanelAboutPicture, {255, 261}},    {PanelMailPicture, {18, 9}},          {PanelHomepagePicture, {16, 17}},
        {PanelMenuPictures, {7 * 16, 16}},
    };
    for (const Case &c : cases) {
        const QImage image(QString::fromLatin1(c.path));
        EXPECT_EQ(image.size(), c.size) << c.path;
    }
}

TEST(PanelPictures, PlayStripHasWhiteCornersAndAFaceInEveryFrame)
{
    InitPanelResources();
    const QImage strip(QString::fromLatin1(PanelPlayPicture));
    ASSERT_EQ(strip.size(), QSize(128, 32));
    const QRgb white = qRgb(255, 255, 255);
    for (int frame = 0; frame < 4; ++frame) {
        const int left = frame * 32;
        SCOPED_TRACE(frame);
        for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(strip.pixel(left + corner.x(), corner.y()) & RGB_MASK, white & RGB_MASK);
        EXPECT_NE(strip.pixel(left + 16, 16) & RGB_MASK, white & RGB_MASK);
    }
}

// The picture as its reader gives it, with the reader's reason when it
// cannot.
std::pair<QImage, QString> ReadByItsReader(const QString &name)
{
    QImageReader reader(name);
    QImage picture = reader.read();
    return {picture, picture.isNull() ? reader.errorString() : QString()};
}

// Read ahead on a thread of their own, or taken before a thread got round to
// them, the pictures are the ones their reader gives, and stay for every
// later caller.
TEST(PanelPictures, ReadAheadAreTheOnesTheirReaderGives)
{
    InitPanelResources();
    QStringList names;
    for (const char *name : {PanelIcon, PanelKeyboardPicture, PanelAboutPicture, PanelDefaultBackground})
        names << QString::fromLatin1(name);
    names << StaffPictureNames();
    // An embedded file that is no picture: its reader's reason comes back.
    names << QStringLiteral(":/skin/SkinStream");
    std::map<QString, std::pair<QImage, QString>> expected;
    for (const QString &name : names)
        expected[name] = ReadByItsReader(name);

    std::vector<std::shared_ptr<platform::TEarlyWork>> works = ReadPicturesAhead(names);
    ASSERT_EQ(works.size(), size_t(names.size()));
    platform::TEarlyThreads threads;
    threads.Start({works.begin(), works.begin() + long(works.size() / 2)}, "begins", "ends");
    threads.Join();
    for (int round = 0; round < 2; ++round) {
        for (const QString &name : names) {
            QString error;
            const QImage picture = ReadPicture(name, &error);
            EXPECT_EQ(picture, expected[name].first) << qPrintable(name);
            EXPECT_EQ(error, expected[name].second) << qPrintable(name);
        }
    }
    EXPECT_TRUE(ReadPicturesAhead(names).empty()) << "each is read ahead once";
}

// A file on disk may change until it is asked for: it is read then, as a
// name that is no file is.
TEST(PanelPictures, OnlyEmbeddedFilesAreReadAhead)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("picture.png");
    QImage first(4, 3, QImage::Format_RGB32);
    first.fill(Qt::red);
    ASSERT_TRUE(first.save(file));
    EXPECT_TRUE(ReadPicturesAhead({file, QStringLiteral(":/panel/no-such-picture.png")}).empty());
    QImage changed(5, 2, QImage::Format_RGB32);
    changed.fill(Qt::blue);
    ASSERT_TRUE(changed.save(file));
    EXPECT_EQ(ReadPicture(file).size(), QSize(5, 2));
}

// The background picture read ahead at the size it is shown at is the one
// reading it then gives, with the same reason when it cannot be read; it is
// taken once, by the read of that file at that size, and a file changed since
// it was read is read again.
TEST(PanelPictures, APictureReadAheadToShowIsTakenOnceUnlessItsFileChanged)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("default.jpg");
    const QSize shownAt(409, 257);
    const auto write = [&](QSize size, Qt::GlobalColor colour) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        return picture.save(file, "JPEG");
    };
    const auto readNow = [&](QSize at, QString *error = nullptr) {
        ForgetPicturesToShowAhead();
        return ReadPictureToShow(file, at, error);
    };
    // Read ahead on a thread of its own, as the start does.
    const auto readAhead = [&](QSize at) {
        platform::TEarlyThreads threads;
        threads.Start({ReadPictureToShowAhead(file, at)}, "begins", "ends");
        threads.Join();
    };

    ASSERT_TRUE(write(QSize(818, 514), Qt::red));
    const QImage red = readNow(shownAt);
    ASSERT_EQ(red.size(), shownAt);
    readAhead(shownAt);
    EXPECT_EQ(ReadPictureToShow(file, shownAt), red);

    // Taken once: the next read finds the file as it is now.
    ASSERT_TRUE(write(QSize(409, 300), Qt::blue));
    const QImage blue = readNow(shownAt);
    ASSERT_NE(blue, red);
    EXPECT_EQ(ReadPictureToShow(file, shownAt), blue);

    // Changed after it was read ahead.
    readAhead(shownAt);
    ASSERT_TRUE(write(QSize(818, 514), Qt::red));
    EXPECT_EQ(ReadPictureToShow(file, shownAt), red);

    // Read at another size, it is left for the read it was meant for.
    readAhead(shownAt);
    EXPECT_EQ(ReadPictureToShow(file, QSize(100, 50)).size(), QSize(100, 50));
    EXPECT_EQ(ReadPictureToShow(file, shownAt), red);

    // Forgotten, and not taken by the next read.
    readAhead(shownAt);
    ForgetPicturesToShowAhead();
    ASSERT_TRUE(write(QSize(409, 300), Qt::blue));
    EXPECT_EQ(ReadPictureToShow(file, shownAt), blue);

    // A file that is no picture tells the same reason either way.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\xFF\xD8\xFF\xE0 not a picture");
    damaged.close();
    QString now;
    ASSERT_TRUE(readNow(shownAt, &now).isNull());
    readAhead(shownAt);
    QString ahead;
    EXPECT_TRUE(ReadPictureToShow(file, shownAt, &ahead).isNull());
    EXPECT_EQ(ahead, now);
    EXPECT_FALSE(ahead.isEmpty());
}

// Its reader loaded ahead, a JPEG picture reads as before.
TEST(PanelPictures, AReaderLoadedAheadReadsItsFormat)
{
    InitPanelResources();
    const QString name = QString::fromLatin1(PanelDefaultBackground);
    LoadPictureReaderAhead(name)->Take();
    EXPECT_EQ(ReadPicture(name), ReadByItsReader(name).first);
}

// A photograph's worth of detail, which a progressive JPEG sends in several
// scans with tables between them.
QByteArray ProgressiveJpeg()
{
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    return jpeg;
}

// A camera puts a small picture of its own, with its own end marker, in a
// segment before the picture.
QByteArray WithThumbnail(const QByteArray &jpeg)
{
    const QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray("\xFF\xD8\xFF\xDB\x00\x02\xFF\xD9", 8);
    const int length = int(body.size()) + 2;
    return jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + body + jpeg.mid(2);
}

// A JPEG cut short is read by its reader without a failure, the rest of it
// grey; only the end of its coded data tells it from a whole one.
TEST(PanelPictures, AJpegCutShortIsToldFromAWholeOne)
{
    QTemporaryDir folder;
    const QByteArray twoTone = hntest::TwoToneJpeg(400, 256);
    const QByteArray progressive = ProgressiveJpeg();
    ASSERT_GT(hntest::FirstScanData(progressive), 0);
    ASSERT_GT(progressive.count("\xFF\xDA"), 1) << "several scans";
    const struct {
        const char *what;
        QByteArray bytes;
        bool cutShort;
        bool readable; // its reader gives a picture
    } cases[] = {
        {"whole", twoTone, false, true},
        {"whole, progressive", progressive, false, true},
        {"whole, with bytes after its end", twoTone + QByteArray(300, '\0'), false, true},
        {"whole, progressive, with bytes after its end", progressive + "\0\0\0", false, true},
        {"whole, with a thumbnail and bytes after its end", WithThumbnail(twoTone) + "\xFF\x00junk", false, true},
        {"cut in its coded data", hntest::CutShort(twoTone), true, true},
        {"cut a little before its end", hntest::CutShort(twoTone, 0.9), true, true},
        {"cut, with a thumbnail's end marker before", hntest::CutShort(WithThumbnail(twoTone)), true, true},
        {"progressive, cut in its first scan", hntest::CutShort(progressive, 0.2), true, true},
        {"progressive, cut in a later scan", hntest::CutShort(progressive, 0.8), true, true},
        {"cut in its header", twoTone.left(100), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.filePath(QString::fromLatin1(c.what).replace(' ', '-').remove(',') + ".jpg");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        }
        EXPECT_EQ(PictureCutShort(file), c.cutShort);
        EXPECT_EQ(!QImageReader(file).read().isNull(), c.readable);
    }

    // Other files are not judged.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString png = folder.filePath("red.png");
    ASSERT_TRUE(red.save(png));
    QFile empty(folder.filePath("empty.jpg"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const QString &other : {png, empty.fileName(), folder.filePath("missing.jpg")})
        EXPECT_FALSE(PictureCutShort(other)) << other.toStdString();
}

} // namespace
