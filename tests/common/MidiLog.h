#pragma once

// The loopback driver's log (HARMONOVA_MIDI_LOG): one line a message, the
// milliseconds since the driver started, then the bytes in hexadecimal.
#include <QFile>
#include <QStringList>

namespace hntest {

// The messages logged so far, without their time stamps ("91 37 40").
inline QStringList LoggedMidi(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const qsizetype blank = line.indexOf(' '); blank > 0)
            messages << QString::fromLatin1(line.mid(blank + 1));
    return messages;
}

} // namespace hntest
