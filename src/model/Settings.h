#pragma once

// The settings of Declare.h, kept between runs under HKEY_CURRENT_USER in the
// key "Software\Harmonova".
#include <functional>

namespace model {

// What the set-up dialog's controls offer; the settings never hold more.
constexpr int DetuneRange = 12; // semitones either way
constexpr int FirstSpeed = 100; // milliseconds between the notes of an arpeggio
constexpr int LastSpeed = 1000;
constexpr int Channels = 16;
constexpr int Programs = 128; // the General MIDI sound set

// Reads the settings once at start-up, before anything that depends on them
// is built. A missing Boolean is given its default and written back; the help
// file follows Language. A value that cannot be read takes its default (a
// device keeps what it held) and the load goes on, so one bad line never
// costs the others: the next save then writes the default in its place. A
// value its control cannot show is brought to one it can, as the control
// itself shows it. settingsRead, when given, runs once every value is
// taken and before the missing ones are written back, so that the caller can
// put in force what they chose (the language a failure is told in). What
// went wrong is thrown at the end as one platform::Exception, one line per
// value, in load order.
void LoadSettings(const std::function<void()> &settingsRead = {});

// Writes the settings back in one replacement of the registry file, read
// afresh: only the values this run changed since it loaded or last saved
// them, and those the file lacks or cannot give back, so that what another
// copy of the program changed meanwhile in the same file stays. RemindMe is
// the reminder's to write: it is written only when the stored value cannot
// be read, and then with its default. A failure throws the write error
// naming the first value (platform::Exception) and leaves the file as it
// was.
void SaveSettings();

} // namespace model
