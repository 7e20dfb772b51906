/*
 * Unpacks a skin package and hands out its entries by name. ReadPackage takes a little-endian
 * length followed by LZH-compressed bytes and decodes them. It then checks a four-int header,
 * splits the name list into lowercased lines and reads one 32-bit size per name. Only the entries'
 * bytes are kept in Data, with each entry's offset into it. Any failing check goes through Fail,
 * which empties the tables and records the reason in FFault, so a failed read leaves no entries,
 * and LoadPackage shows that reason.
 */
#include "skin/SkinReader.h"

#include "platform/ErrorHandler.h"
#include "skin/BitmapHelpers.h"
#include "skin/Lzh.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace skin {

namespace {

// Missing bytes read as zeros, as the decoder treats its input.
int32_t IntAt(const QByteArray &bytes, qsizetype offset)
{
    // Bytes before 0 or past the end stay zero, so offset size-2 yields the last two bytes in the
    // low half and zeros above.
    char raw[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (offset + i >= 0 && offset + i < bytes.size())
            raw[i] = bytes[offset + i];
    }
    return qFromLittleEndian<int32_t>(raw);
}

} // namespace

// Count 0 is what keeps the lookups away from the tables; FFault is left as it is.
void TSkinReader::Clear()
{
    Names.clear();
    Count = 0;
    Sizes.fill(0);
    offsets_.fill(0);
    Data.clear();
    Header.fill(0);
}

bool TSkinReader::Fail(const QString &fault)
{
    Clear();
    FFault = fault;
    return false;
}

bool TSkinReader::LoadPackage(const QByteArray &Store)
{
    if (ReadPackage(Store))
        return true;
    platform::Application::ShowException(FFault);
    return false;
}

bool TSkinReader::ReadPackage(const QByteArray &Store)
{
    Clear();
    FFault.clear();
    const int64_t length = IntAt(Store, 0);
    const int64_t compressed = std::max<int64_t>(Store.size() - 4, 0);
    // The claimed length is checked against what the compressed bytes could expand to before
    // reserve below trusts it as a size.
    if (length < 0 || length > TLZH::MaxUnpackedLength(compressed)) {
        return Fail(QStringLiteral("The skin package is damaged: it claims %1 bytes of data, which its %2 "
                                   "compressed bytes cannot hold.")
                        .arg(length)
                        .arg(compressed));
    }

    QByteArray archive;
    archive.reserve(length);
    qsizetype inPos = 4;
    TLZH decoder;
    try {
        // The writer appends each decoded block; the reader hands out Store from inPos on, giving
        // fewer bytes, down to 0, once it runs short.
        decoder.Unpack(
            length,
            [&archive](const uint8_t *buffer, int count, int &written) {
                archive.append(reinterpret_cast<const char *>(buffer), count);
                written = count;
            },
            [&Store, &inPos](uint8_t *buffer, int requested, int &delivered) {
                delivered = int(std::clamp<qsizetype>(Store.size() - inPos, 0, requested));
                std::memcpy(buffer, Store.constData() + inPos, size_t(delivered));
                inPos += delivered;
            });
    } catch (const ElzhException &e) {
        return Fail(e.Message());
    }
    // A package cut short decodes to the length it claims all the same, the
    // missing input read as zeros: what comes after the cut is noise, which
    // must not stand in for a skin.
    if (decoder.InputRanOut()) {
        return Fail(QStringLiteral("The skin package is cut short: its %1 compressed bytes end before the %2 "
                                   "bytes of data it claims are decoded.")
                        .arg(compressed)
                        .arg(length));
    }

    for (int i = 0; i < 4; ++i)
        Header[i] = IntAt(archive, 4 * i);
    // Any first header value other than 20000 is reported as the older format.
    if (Header[0] != 20000)
        return Fail(QStringLiteral("This is Older Skin File\nPlease update to new version !"));

    const int64_t nameLength = Header[1];
    // Names take nameLength bytes after the 16-byte header; text after a zero byte among them is
    // dropped.
    if (nameLength < 0 || 16 + nameLength > length)
        return Fail(QStringLiteral("The skin package is damaged: its list of names runs past its end."));
    QByteArray nameText = archive.mid(16, nameLength);
    if (const qsizetype zero = nameText.indexOf('\0'); zero >= 0)
        nameText.truncate(zero);
    QStringList names;
    if (!nameText.isEmpty()) {
        const QString text = AnsiToWide(nameText);
        qsizetype start = 0;
        // Lines end at \r, \n or \r\n, the pair counting as one break: "a\r\nb\n" gives "a" and
        // "b", while "a\n\nb" gives "a", "" and "b".
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\r' && text[i] != u'\n')
                continue;
            names.append(AsciiLower(text.mid(start, i - start)));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        if (start < text.size())
            names.append(AsciiLower(text.mid(start)));
    }
    // Checked before the fixed-size arrays below are indexed by name.
    if (names.size() > MaxEntries) {
        return Fail(QStringLiteral("The skin package is damaged: it names %1 entries, more than the %2 a skin "
                                   "may hold.")
                        .arg(names.size())
                        .arg(MaxEntries));
    }

    const int64_t tableStart = 16 + nameLength;
    // With nameLength 10 and 3 names, the sizes sit at bytes 26..37 and the data starts at 38.
    const int64_t dataStart = tableStart + 4 * int64_t(names.size());
    if (dataStart > length)
        return Fail(QStringLiteral("The skin package is damaged: its table of sizes runs past its end."));
    int64_t total = 0;
    std::array<int32_t, MaxEntries> sizes{};
    std::array<int64_t, MaxEntries> offsets{};
    for (int i = 0; i < names.size(); ++i) {
        sizes[i] = IntAt(archive, tableStart + 4 * i);
        if (sizes[i] < 0)
            return Fail(QStringLiteral("The skin package is damaged: entry \"%1\" has a negative size.").arg(names[i]));
        // Offsets are running sums, so entries lie back to back in name order; the sum is kept in
        // 64 bits.
        offsets[i] = total;
        total += sizes[i];
    }
    if (dataStart + total > length)
        return Fail(QStringLiteral("The skin package is damaged: its entries run past its end."));

    // The reader's tables change only after every check has passed.
    Names = names;
    Count = int(names.size());
    Sizes = sizes;
    offsets_ = offsets;
    // The entries stay where they were decoded: only the tables ahead of
    // them are dropped.
    archive.remove(0, dataStart);
    Data = std::move(archive);
    return true;
}

QByteArray TSkinReader::EntryAt(int index) const
{
    // The index must be below Count; it is not checked here.
    return Data.mid(offsets_[index], Sizes[index]);
}

void TSkinReader::ExtractEntry(const QString &Name, QByteArray &Dest) const
{
    Dest = EntryView(Name).toByteArray();
}

QByteArrayView TSkinReader::EntryView(const QString &Name) const
{
    // Names were lowercased on reading, so the match ignores ASCII case. The first of duplicate
    // names wins, an unknown name gives an empty view, and the view points into Data until the
    // next read.
    const QString wanted = AsciiLower(Name);
    for (int i = 0; i < Count; ++i) {
        if (Names[i] == wanted)
            return QByteArrayView(Data).sliced(offsets_[i], Sizes[i]);
    }
    return {};
}

void TSkinReader::ExtractFirstMatching(const QString &Fragment, QByteArray &Dest, QString &FoundName) const
{
    Dest.clear();
    for (int i = 0; i < Count; ++i) {
        // Fragment is not lowercased, so it matches only as a case-sensitive part of the
        // lowercased names. With no match Dest stays empty and FoundName keeps its old value.
        if (Names[i].contains(Fragment)) {
            Dest = EntryAt(i);
            FoundName = Names[i];
            return;
        }
    }
}

} // namespace skin
