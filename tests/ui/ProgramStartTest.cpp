// The built program started as a person starts it: the work it begins on
// threads of its own at start leaves it a whole program, whose first chord
// sounds once its windows are up, and Qt finds nothing to warn about on the
// way (no object of a window made off its thread, no second main thread). The
// synthesizer's and the network library's modules are loaded only when they
// are needed, from the program's own folder.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Bounds that only keep a broken build from hanging the suite.
constexpr int StartMs = 60000;

// The three note-ons of C major in the loopback log ("time 9n key velocity").
bool NoteOnsLogged(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    int noteOns = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        noteOns += line.split(' ').value(1).startsWith('9');
    return noteOns >= 3;
}

// The files mapped into a process, one a line as the kernel lists them.
QString Maps(const QProcess &program)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
}

// The built program, started offscreen in a scratch folder of its own with
// these settings, and the MIDI driver named (none: the desktop's).
class ProgramStart : public testing::Test {
protected:
    QTemporaryDir folder;
    QString log = folder.filePath("midi.log");
    QProcess program;

    void Start(const QByteArray &outputSetting, const char *driver)
    {
        const QString registry = folder.filePath("settings.reg");
        QFile settings(registry);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Harmonova]\r\n"
                       "\"MidiIFOut\"=\"" +
                       outputSetting + "\"\r\n\"ListenType\"=dword:00000000\r\n");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HARMONOVA_REGISTRY", registry);
        environment.remove("HARMONOVA_MIDI");
        if (driver)
            environment.insert("HARMONOVA_MIDI", driver);
        environment.insert("HARMONOVA_MIDI_LOG", log);
        program.setProcessEnvironment(environment);
        // Not the program's folder: what it loads, it finds beside itself.
        program.setWorkingDirectory(folder.path());
        program.start(HN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(StartMs));
    }

    bool WaitFor(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(StartMs);
        while (!condition() && !deadline.hasExpired() && program.state() == QProcess::Running)
            QThread::msleep(10);
        return condition();
    }

    // Ends the program and gives what it wrote on its error output.
    QString Stop()
    {
        program.kill();
        program.waitForFinished(StartMs);
        return QString::fromLocal8Bit(program.readAllStandardError());
    }
};

TEST_F(ProgramStart, PlaysTheFirstChordWithoutAWordOnItsErrorOutput)
{
    ASSERT_NO_FATAL_FAILURE(Start("Loopback Out", "loopback"));
    EXPECT_TRUE(WaitFor([&] { return NoteOnsLogged(log); })) << "the first chord, C major";
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(Stop(), QString());
}

// The synthesizer and the HTTP client bring some sixty libraries between
// them: a start that needs neither loads none of them.
TEST_F(ProgramStart, WithAnotherOutputLoadsNeitherTheSynthesizerNorTheNetworkLibrary)
{
    ASSERT_NO_FATAL_FAILURE(Start("Loopback Out", "loopback"));
    ASSERT_TRUE(WaitFor([&] { return NoteOnsLogged(log); })) << "started, its first chord played";
    const QString maps = Maps(program);
    ASSERT_TRUE(maps.contains("libQt6Widgets")) << "the program's own map is read";
    for (const char *library : {"libfluidsynth", "libcurl", "harmonova-synth", "harmonova-http", "libpulse", "libSDL2",
                                "libgnutls", "libssl"})
        EXPECT_FALSE(maps.contains(QLatin1String(library))) << library << " is mapped";
    Stop();
}

// Chosen, the built-in synthesizer's module is loaded from the program's own
// folder while the program runs from another one; on this machine without
// sound its open then fails at the audio output, which the program says.
TEST_F(ProgramStart, WithTheSynthesizerChosenLoadsItsModuleFromTheProgramsFolder)
{
    ASSERT_NO_FATAL_FAILURE(Start("Built-in Synthesizer", nullptr));
    const QString module = QFileInfo(QStringLiteral(HN_PROGRAM)).absolutePath() + "/harmonova-synth.so";
    EXPECT_TRUE(WaitFor([&] { return Maps(program).contains(module); })) << module.toStdString();
    EXPECT_TRUE(Maps(program).contains("libfluidsynth"));
    EXPECT_EQ(program.state(), QProcess::Running);
    Stop();
}

} // namespace
