#include "model/Settings.h"

#include "model/Declare.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <variant>

namespace model {

namespace {

const QString SettingsKey = QStringLiteral("Software\\Harmonova");
constexpr bool RemindMeByDefault = true;

// Opens the settings key, creating it when missing. Whether that worked is
// not checked here: a key that could not be opened makes every value count as
// missing, and the write then reports the failure.
void OpenSettings(platform::TRegistry &registry)
{
    registry.RootKey = platform::HKEY_CURRENT_USER;
    registry.OpenKey(SettingsKey, true);
}

using TValue = std::variant<bool, int, QString>;

// What this run took for each value from the file it names: what it read,
// or what it wrote or kept where there was nothing to read, and after each
// save what it wrote. Names are in lower case, as the store ignores case.
struct TTaken {
    QString FileName;
    QHash<QString, TValue> Values;
};

// Another copy of the program may share the file and change other values
// meanwhile: a save writes only what this run changed, so that theirs stay.
std::optional<TTaken> Taken;

// Reads each value into its variable and notes what it took. A value that
// cannot be read gives the variable its fallback and its message is kept, so
// the load goes on.
class SettingsReader {
public:
    SettingsReader(platform::TRegistry &registry, TTaken &taken) : registry_(registry), taken_(taken) {}

    void Boolean(const QString &name, bool &variable, bool byDefault)
    {
        if (!registry_.ValueExists(name)) {
            variable = byDefault;
            registry_.WriteBool(name, byDefault);
        } else {
            Take(variable, byDefault, [&] { return registry_.ReadBool(name); });
        }
        Note(name, variable);
    }

    void Integer(const QString &name, int &variable, int byDefault)
    {
        variable = byDefault;
        if (registry_.ValueExists(name))
            Take(variable, byDefault, [&] { return registry_.ReadInteger(name); });
        Note(name, variable);
    }

    void String(const QString &name, QString &variable, const QString &byDefault)
    {
        variable = byDefault;
        if (registry_.ValueExists(name))
            Take(variable, byDefault, [&] { return registry_.ReadString(name); });
        Note(name, variable);
    }

    // A device that is not stored, or cannot be read, keeps what it held.
    void Device(const QString &name, QString &variable)
    {
        if (registry_.ValueExists(name))
            Take(variable, QString(variable), [&] { return registry_.ReadString(name); });
        Note(name, variable);
    }

    void Failed(const platform::Exception &e) { failures_ += e.Message(); }
    const QStringList &Failures() const { return failures_; }

private:
    template <typename T, typename Read> void Take(T &variable, const T &fallback, Read read)
    {
        try {
            variable = read();
        } catch (const platform::Exception &e) {
            variable = fallback;
            Failed(e);
        }
    }

    // As read, before it is brought within its control's range: a value the
    // program changes so is written back like one the user changed.
    void Note(const QString &name, const TValue &value) { taken_.Values.insert(name.toLower(), value); }

    platform::TRegistry &registry_;
    TTaken &taken_;
    QStringList failures_;
};

// A stored value that can be read as the type its setting is saved with.
bool Readable(const platform::TRegistry &registry, const QString &name, bool text)
{
    if (!registry.ValueExists(name))
        return false;
    try {
        if (text)
            registry.ReadString(name);
        else
            registry.ReadInteger(name);
        return true;
    } catch (const platform::Exception &) {
        return false;
    }
}

// Writes the values this run changed since it took them, and those the file
// lacks or holds in a form that cannot be read, noting what it wrote.
class SettingsWriter {
public:
    SettingsWriter(platform::TRegistry &registry, const TTaken *taken) : registry_(registry), taken_(taken) {}

    void Boolean(const QString &name, bool value)
    {
        if (ToWrite(name, value, false))
            registry_.WriteBool(name, value);
    }

    void Integer(const QString &name, int value)
    {
        if (ToWrite(name, value, false))
            registry_.WriteInteger(name, value);
    }

    void String(const QString &name, const QString &value)
    {
        if (ToWrite(name, value, true))
            registry_.WriteString(name, value);
    }

    // What the program holds now, for the next save to compare with.
    TTaken Written() const { return {platform::RegistryFileName(), now_}; }

private:
    bool ToWrite(const QString &name, const TValue &value, bool text)
    {
        const QString key = name.toLower();
        now_.insert(key, value);
        if (!taken_ || !Readable(registry_, name, text))
            return true;
        const auto at = taken_->Values.constFind(key);
        return at == taken_->Values.cend() || *at != value;
    }

    platform::TRegistry &registry_;
    const TTaken *taken_;
    QHash<QString, TValue> now_;
};

// Each number as its control shows it, which is what accepting the set-up
// dialog untouched stores: outside the control's range, its nearest end. Any
// language but English is French, as the set-up dialog and the chord and
// scale names already take it; a playback mode the switches do not know is
// none, as playback already takes it. No data byte sent to a device can then
// be mistaken for a status byte.
void KeepToTheControls()
{
    if (ListenType < -1 || ListenType > 2)
        ListenType = -1;
    Son = std::clamp(Son, 0, Programs - 1);
    Detune = std::clamp(Detune, -DetuneRange, DetuneRange);
    MidiChannel = std::clamp(MidiChannel, 0, Channels - 1);
    Language = Language == 1 ? 1 : 2;
    Speed = std::clamp(Speed, FirstSpeed, LastSpeed);
}

void ChooseHelpFile()
{
    if (Language == 1)
        HelpFile = QStringLiteral("ZADIVIZIRAZ.ARI");
    else if (Language == 2)
        HelpFile = QStringLiteral("ZUVIVODADOZ.IDI");
}

} // namespace

void LoadSettings(const std::function<void()> &settingsRead)
{
    platform::TRegistry registry;
    // The key's creation and the defaults written back reach the file together.
    registry.BeginUpdate();
    OpenSettings(registry);
    TTaken taken{platform::RegistryFileName(), {}};
    SettingsReader read(registry, taken);
    read.Boolean("WindowCompact", WindowCompact, false);
    read.Boolean("AlterationsEnDiese", AlterationsEnDiese, false);
    read.Boolean("Notation", Notation, true);
    read.Boolean("AutoListen", AutoListen, false);
    read.Integer("ListenType", ListenType, 0);
    read.Device("MidiIFIn", MidiIFIn);
    read.Device("MidiIFOut", MidiIFOut);
    read.Integer("Son", Son, 0);
    read.Integer("Detune", Detune, 0);
    read.Integer("MidiChannel", MidiChannel, 1);
    read.Integer("Language", Language, 1);
    read.Integer("Speed", Speed, 150);
    read.String("Background", Background, QString());
    read.Boolean("OnTop", OnTop, false);
    read.Boolean("RemindMe", RemindMe, RemindMeByDefault);
    Taken = std::move(taken);
    KeepToTheControls();
    ChooseHelpFile();
    // What the write-back may report is worded in what the settings chose.
    try {
        if (settingsRead)
            settingsRead();
    } catch (const platform::Exception &e) {
        read.Failed(e);
    }
    try {
        registry.EndUpdate();
    } catch (const platform::Exception &e) {
        read.Failed(e);
    }
    if (!read.Failures().isEmpty())
        throw platform::Exception(read.Failures().join('\n'));
}

void SaveSettings()
{
    platform::TRegistry registry;
    registry.BeginUpdate();
    OpenSettings(registry);
    // What was taken from another file says nothing of this one.
    const bool sameFile = Taken && Taken->FileName == platform::RegistryFileName();
    SettingsWriter write(registry, sameFile ? &*Taken : nullptr);
    write.Boolean("WindowCompact", WindowCompact);
    write.Boolean("AlterationsEnDiese", AlterationsEnDiese);
    write.Boolean("AutoListen", AutoListen);
    write.Integer("ListenType", ListenType);
    write.Integer("Son", Son);
    write.Integer("Detune", Detune);
    write.String("MidiIfIn", MidiIFIn); // the same value as "MidiIFIn": names ignore case
    write.String("MidiIFOut", MidiIFOut);
    write.Integer("MidiChannel", MidiChannel);
    write.Integer("Language", Language);
    write.Integer("Speed", Speed);
    write.Boolean("Notation", Notation);
    write.String("Background", Background);
    write.Boolean("OnTop", OnTop);
    // Left as it is, it would be reported at every start.
    if (registry.ValueExists("RemindMe") && !Readable(registry, "RemindMe", false))
        registry.WriteBool("RemindMe", RemindMeByDefault);
    registry.EndUpdate();
    registry.CloseKey();
    Taken = write.Written();
}

} // namespace model
