#include "ui/PanelResources.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QtCore/qglobal.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

// At file scope, not in a namespace: the registration macro declares the
// generated function where it is used, and the generated one is global.
static void RegisterPanelResources()
{
    Q_INIT_RESOURCE(panel);
}

void InitPanelResources()
{
    static std::once_flag once;
    std::call_once(once, RegisterPanelResources);
}

namespace {

// The format the file's name says.
QByteArray FormatOf(const QString &fileName)
{
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    return format == "jpg" ? QByteArray("jpeg") : format;
}

// A picture larger than it is shown is read at the size it is shown at. The
// JPEG reader then decodes only a fraction of its pixels, so that a camera's
// picture of a hundred million pixels costs a few megabytes instead of
// hundreds, and stays well inside the reader's limit on image memory.
void ReadAtMost(QImageReader &reader, const QSize &shownAt)
{
    if (shownAt.isEmpty())
        return;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > shownAt.width() || full.height() > shownAt.height()))
        reader.setScaledSize(shownAt);
}

QImage ReadPictureNow(const QString &fileName, QString *error, const QSize &shownAt = {})
{
    const QByteArray format = FormatOf(fileName);
    if (!format.isEmpty()) {
        QImageReader byName(fileName, format);
        byName.setAutoDetectImageFormat(false);
        ReadAtMost(byName, shownAt);
        const QImage picture = byName.read();
        if (!picture.isNull())
            return picture;
    }
    // The extension may lie: what the file holds decides.
    QImageReader byContent(fileName);
    byContent.setDecideFormatFromContent(true);
    ReadAtMost(byContent, shownAt);
    const QImage picture = byContent.read();
    if (picture.isNull() && error)
        *error = byContent.errorString();
    return picture;
}

struct TPicture {
    QImage Picture;
    QString Error;
};
using TPictureAhead = platform::TMadeAhead<TPicture>;

std::mutex aheadGuard;
std::map<QString, std::shared_ptr<TPictureAhead>> &PicturesAhead()
{
    static std::map<QString, std::shared_ptr<TPictureAhead>> pictures;
    return pictures;
}

std::shared_ptr<TPictureAhead> PictureAhead(const QString &fileName)
{
    const std::lock_guard lock(aheadGuard);
    const auto found = PicturesAhead().find(fileName);
    return found == PicturesAhead().end() ? nullptr : found->second;
}

// A picture of the user's read ahead to show, with the file as it was then.
struct TShownAhead {
    QString FileName;
    QSize ShownAt;
    std::shared_ptr<platform::TMadeAhead<TPicture>> Read;
    QDateTime Modified; // written by the work, read once it is taken
    qint64 Bytes = -1;
};

std::vector<std::shared_ptr<TShownAhead>> &ShownAhead()
{
    static std::vector<std::shared_ptr<TShownAhead>> pictures;
    return pictures;
}

// The picture read ahead for this file and size, taken from the list; none
// when the file has changed since it was read.
std::optional<TPicture> TakeShownAhead(const QString &fileName, const QSize &shownAt)
{
    std::shared_ptr<TShownAhead> ahead;
    {
        const std::lock_guard lock(aheadGuard);
        auto &pictures = ShownAhead();
        const auto found = std::find_if(pictures.begin(), pictures.end(), [&](const auto &picture) {
            return picture->FileName == fileName && picture->ShownAt == shownAt;
        });
        if (found == pictures.end())
            return std::nullopt;
        ahead = *found;
        pictures.erase(found);
    }
    const TPicture read = ahead->Read->Take();
    const QFileInfo now(fileName);
    if (now.lastModified() != ahead->Modified || now.size() != ahead->Bytes)
        return std::nullopt;
    return read;
}

} // namespace

QImage ReadPicture(const QString &fileName, QString *error)
{
    const std::shared_ptr<TPictureAhead> ahead = PictureAhead(fileName);
    if (!ahead)
        return ReadPictureNow(fileName, error);
    const TPicture &read = ahead->Take();
    if (error && read.Picture.isNull())
        *error = read.Error;
    return read.Picture;
}

std::vector<std::shared_ptr<platform::TEarlyWork>> ReadPicturesAhead(const QStringList &fileNames)
{
    std::vector<std::shared_ptr<platform::TEarlyWork>> works;
    const std::lock_guard lock(aheadGuard);
    for (const QString &fileName : fileNames) {
        if (!fileName.startsWith(u':') || PicturesAhead().count(fileName) || !QFileInfo(fileName).isFile())
            continue;
        const auto ahead = std::make_shared<TPictureAhead>(
            [fileName](TPicture &read) { read.Picture = ReadPictureNow(fileName, &read.Error); });
        PicturesAhead().emplace(fileName, ahead);
        works.push_back(ahead->Work());
    }
    return works;
}

std::shared_ptr<platform::TEarlyWork> LoadPictureReaderAhead(const QString &fileName)
{
    return std::make_shared<platform::TEarlyWork>([fileName] {
        QImageReader reader(fileName, FormatOf(fileName));
        reader.setAutoDetectImageFormat(false);
        reader.size();
    });
}

QImage ReadPictureToShow(const QString &fileName, const QSize &shownAt, QString *error)
{
    if (const std::optional<TPicture> ahead = TakeShownAhead(fileName, shownAt)) {
        if (error && ahead->Picture.isNull())
            *error = ahead->Error;
        return ahead->Picture;
    }
    return ReadPictureNow(fileName, error, shownAt);
}

namespace {

// Walks a JPEG's markers as a decoder does: each segment is skipped by its
// length, so the end marker of a thumbnail inside one is never taken for the
// picture's; coded data runs to the next 0xFF that is neither a stuffed zero
// nor a restart marker; 0xFF bytes before a marker only fill. Only the end
// marker makes the picture whole; a progressive picture's later scans and
// tables are segments like the others.
bool JpegEndsEarly(const uchar *data, qint64 size)
{
    qint64 at = 2; // after the start marker
    for (;;) {
        const void *mark = std::memchr(data + at, 0xFF, static_cast<size_t>(size - at));
        if (!mark)
            return true;
        at = static_cast<const uchar *>(mark) - data;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return true;
        const uchar marker = data[at++];
        if (marker == 0xD9)
            return false;
        // A stuffed zero, a restart, a start or the lone TEM marker: no length follows.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (size - at < 2)
            return true;
        const int length = data[at] << 8 | data[at + 1];
        if (length < 2)
            return false; // not a picture the reader gave anything of
        at += length;
        if (at > size)
            return true;
    }
}

} // namespace

bool PictureCutShort(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 4 || file.peek(3) != QByteArrayLiteral("\xFF\xD8\xFF"))
        return false;
    // Nearly every whole JPEG ends on its end marker: only the rest, those
    // with bytes after it and those cut short, are walked through.
    if (file.seek(size - 2) && file.read(2) == QByteArrayLiteral("\xFF\xD9"))
        return false;
    if (const uchar *mapped = file.map(0, size))
        return JpegEndsEarly(mapped, size);
    file.seek(0);
    const QByteArray data = file.readAll();
    return data.size() == size && JpegEndsEarly(reinterpret_cast<const uchar *>(data.constData()), size);
}

std::shared_ptr<platform::TEarlyWork> ReadPictureToShowAhead(const QString &fileName, const QSize &shownAt)
{
    auto ahead = std::make_shared<TShownAhead>();
    ahead->FileName = fileName;
    ahead->ShownAt = shownAt;
    // The file is looked at before it is read: a change while it is read
    // shows as a change.
    ahead->Read = std::make_shared<platform::TMadeAhead<TPicture>>([ahead = ahead.get()](TPicture &read) {
        const QFileInfo file(ahead->FileName);
        ahead->Modified = file.lastModified();
        ahead->Bytes = file.size();
        read.Picture = ReadPictureNow(ahead->FileName, &read.Error, ahead->ShownAt);
    });
    const std::lock_guard lock(aheadGuard);
    ShownAhead().push_back(ahead);
    return ahead->Read->Work();
}

void ForgetPicturesToShowAhead()
{
    std::vector<std::shared_ptr<TShownAhead>> dropped;
    {
        const std::lock_guard lock(aheadGuard);
        dropped.swap(ShownAhead());
    }
    // A work goes only once it is done: its thread may still be on it.
    for (const std::shared_ptr<TShownAhead> &ahead : dropped)
        ahead->Read->Take();
}

QIcon ProgramIcon()
{
    InitPanelResources();
    static const QIcon icon(QPixmap::fromImage(ReadPicture(QString::fromLatin1(PanelIcon))));
    return icon;
}
