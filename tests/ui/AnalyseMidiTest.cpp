// A MIDI keyboard on the analysis window, through the whole program path:
// bytes a device sends reach the loopback input, the set-up dialog's handler
// echoes every event to the loopback output, presses and releases the
// window's keys and names the chord held; when the echo stops, nothing it
// switched on is left sounding.
#include "AnalyseFixture.h"

#include "model/NoteNames.h"

#include <QTest>

#include <algorithm>

namespace {

using hntest::WaitWithoutHandling;

// Counts the events of one kind that an object gets.
class TEventCounter : public QObject {
public:
    TEventCounter(QEvent::Type type, int &count, QObject *watched) : QObject(watched), FType(type), FCount(count)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == FType)
            ++FCount;
        return false;
    }

private:
    QEvent::Type FType;
    int &FCount;
};

class AnalyserMidi : public AnalyserTest {
protected:
    TFormAnalyse *a = nullptr;

    void SetUp() override
    {
        AnalyserTest::SetUp();
        OpenProgram(true, true);
        a = NewWindow();
    }

    // Sends bytes as a keyboard would, and handles events until the output
    // has echoed `echoes` messages in all and the window has taken what
    // came. The echo of a short message may leave before the window takes
    // it; starting the input, which runs already, waits for the event to be
    // stored.
    void Play(const std::vector<uint8_t> &bytes, int echoes)
    {
        ASSERT_TRUE(platform::loopback::Feed(bytes));
        ASSERT_TRUE(WaitFor([&] { return Sent().size() >= echoes; })) << Sent().join(", ").toStdString();
        dlg->Midi_IF_Input->Start();
        ASSERT_TRUE(WaitFor([&] { return dlg->Midi_IF_Input->PendingCount() == 0; }));
    }

    static std::vector<uint8_t> NoteOn(int note, int velocity, int channel = 0)
    {
        return {uint8_t(0x90 + channel), uint8_t(note), uint8_t(velocity)};
    }

    static TShapePiano *AnalyserKey(int index) { return AnalyserKeys[index].Key; }
};

TEST_F(AnalyserMidi, ANoteOnPressesItsKeyLightsTheLampAndNamesTheChordHeld)
{
    Play(NoteOn(60, 100), 1);
    EXPECT_EQ(Sent(), QStringList{"90 3C 64"});
    EXPECT_EQ(AnalyserKey(36), KeyOf(a, 37));
    EXPECT_EQ(KeyOf(a, 37)->brushColor(), Green);
    EXPECT_EQ(HeldKeys(), QList<int>{37});
    EXPECT_EQ(Counts(), CountsOf({0}));
    EXPECT_TRUE(KeyOf(a, 37)->Value()); // held, so that a click lets it go
    EXPECT_EQ(a->LedIn->brushColor(), Red);
    EXPECT_TRUE(a->Timer1->isActive());
    EXPECT_TRUE(a->TntLabel1->text().isEmpty()); // one note is no chord

    Play(NoteOn(64, 90, 5), 2);
    Play(NoteOn(67, 80, 15), 3);
    EXPECT_EQ(Sent().mid(1), QStringList({"95 40 5A", "9F 43 50"}));
    EXPECT_EQ(a->TntLabel1->text(), "CMajor");
    EXPECT_EQ(a->TntLabel2->text(), " C CMaj");

    // Velocity 0 lets a key go; recognition runs again at once.
    Play(NoteOn(64, 0), 4);
    EXPECT_EQ(KeyOf(a, 41)->brushColor(), Ivory);
    EXPECT_EQ(HeldKeys(), QList<int>({37, 44}));
    EXPECT_EQ(Counts(), CountsOf({0, 7}));
    EXPECT_EQ(a->TntLabel1->text(), "CPower chord");

    ASSERT_TRUE(WaitFor([&] { return !a->Timer1->isActive(); }));
    EXPECT_EQ(a->LedIn->brushColor(), TLamp::OffColor());
}

TEST_F(AnalyserMidi, TheLowestAndHighestNotesPressTheFirstAndLastKeys)
{
    Play(NoteOn(24, 1), 1);
    Play(NoteOn(71, 127), 2);
    EXPECT_EQ(HeldKeys(), QList<int>({1, 48}));
    EXPECT_EQ(Counts(), CountsOf({0, 11}));
}

TEST_F(AnalyserMidi, AReleasedKeyTakesItsOwnColourUnderEitherNaming)
{
    for (const bool letters : {true, false}) {
        SCOPED_TRACE(letters);
        model::Notation = letters;
        model::FillNoteNames();
        platform::loopback::ClearSent();
        Play(NoteOn(61, 100), 1); // C#, a black key
        Play(NoteOn(62, 100), 2); // D
        EXPECT_EQ(KeyOf(a, 38)->brushColor(), Green);
        Play(NoteOn(61, 0), 3);
        Play(NoteOn(62, 0), 4);
        EXPECT_EQ(KeyOf(a, 38)->brushColor(), Black);
        EXPECT_EQ(KeyOf(a, 39)->brushColor(), Ivory);
        EXPECT_TRUE(HeldKeys().isEmpty());
    }
}

TEST_F(AnalyserMidi, EveryOtherEventIsEchoedWholeAndPressesNothing)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        QString echo;
    };
    const Case cases[] = {
        {"note below the keyboard", {0x90, 23, 0x64}, "90 17 64"},
        {"note above the keyboard", {0x90, 72, 0x64}, "90 48 64"},
        {"note-off above the keyboard", {0x80, 72, 0x40}, "80 48 40"},
        {"polyphonic aftertouch", {0xA0, 60, 0x40}, "A0 3C 40"},
        {"control change", {0xB0, 0x07, 0x64}, "B0 07 64"},
        {"channel pressure", {0xD3, 0x22}, "D3 22"},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, "F0 7E 7F 09 01 F7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::loopback::ClearSent();
        Play(c.bytes, 1);
        EXPECT_EQ(Sent(), QStringList{c.echo});
        EXPECT_TRUE(HeldKeys().isEmpty());
        EXPECT_EQ(Counts(), CountsOf({}));
        EXPECT_EQ(a->LedIn->brushColor(), TLamp::OffColor());
    }
}

TEST_F(AnalyserMidi, ANoteOutsideTheKeyboardIsPassedOverAndTheNextIsTaken)
{
    Play({0x90, 72, 0x64, 0x90, 60, 0x64}, 2);
    EXPECT_EQ(Sent(), QStringList({"90 48 64", "90 3C 64"}));
    EXPECT_EQ(HeldKeys(), QList<int>{37});
    EXPECT_EQ(dlg->Midi_IF_Input->PendingCount(), 0);
}

// Many keyboards let a key go with a note-off, at any velocity and on any
// channel. It releases the key exactly as a note-on of velocity 0 does, and
// is still echoed; a G left held would turn the A minor played next into C6.
struct Release {
    const char *what;
    std::vector<uint8_t> bytes; // lets G (note 67) go
    QString echo;
};

void PrintTo(const Release &release, std::ostream *out)
{
    *out << release.what;
}

class AnalyserMidiRelease : public AnalyserMidi, public testing::WithParamInterface<Release> {};

TEST_P(AnalyserMidiRelease, LetsTheKeyGoAndTheNextNotesNameTheirOwnChord)
{
    Play(NoteOn(67, 100), 1);
    Play(GetParam().bytes, 2);
    EXPECT_EQ(Sent().last(), GetParam().echo);
    EXPECT_TRUE(HeldKeys().isEmpty());
    EXPECT_EQ(Counts(), CountsOf({}));
    EXPECT_EQ(KeyOf(a, 44)->brushColor(), Ivory);
    EXPECT_EQ(a->LedIn->brushColor(), Red);

    Play(NoteOn(57, 100), 3);
    Play(NoteOn(60, 100), 4);
    Play(NoteOn(64, 100), 5);
    EXPECT_EQ(HeldKeys(), QList<int>({34, 37, 41}));
    EXPECT_EQ(a->TntLabel1->text(), "Aminor");
}

INSTANTIATE_TEST_SUITE_P(Releases, AnalyserMidiRelease,
                         testing::Values(Release{"NoteOff", {0x80, 67, 0x40}, "80 43 40"},
                                         Release{"NoteOffAtVelocity0", {0x80, 67, 0x00}, "80 43 00"},
                                         Release{"NoteOffOnChannel16AtFullVelocity", {0x8F, 67, 0x7F}, "8F 43 7F"},
                                         Release{"NoteOnAtVelocity0", {0x90, 67, 0x00}, "90 43 00"}),
                         [](const testing::TestParamInfo<Release> &info) { return std::string(info.param.what); });

// Two windows open: closing the older leaves the input on the newer, and
// closing the newest hands it back to the newest one still open, whose keys
// then show what is held. The input stops only when the last window closes.
TEST_F(AnalyserMidi, InputGoesToTheNewestWindowStillOpenAndStopsWithTheLast)
{
    TFormAnalyse *b = NewWindow();
    a->close();
    EXPECT_TRUE(model::AnalyserOpen);
    Play(NoteOn(60, 100), 1);
    EXPECT_EQ(KeyOf(b, 37)->brushColor(), Green);

    TFormAnalyse *c = NewWindow();
    Play(NoteOn(64, 100), 2);
    EXPECT_EQ(KeyOf(c, 41)->brushColor(), Green);
    c->close();
    EXPECT_TRUE(model::AnalyserOpen);
    EXPECT_EQ(FormAnalyse, b);
    for (int n = 1; n <= 48; ++n)
        EXPECT_EQ(AnalyserKeys[n - 1].Key, KeyOf(b, n)) << n;
    EXPECT_EQ(KeyOf(b, 41)->brushColor(), Green);

    Play(NoteOn(67, 100), 3);
    EXPECT_EQ(Sent(), QStringList({"90 3C 64", "90 40 64", "90 43 64"}));
    EXPECT_EQ(KeyOf(b, 44)->brushColor(), Green);
    EXPECT_EQ(b->LedIn->brushColor(), Red);
    EXPECT_EQ(b->TntLabel1->text(), "CMajor");

    // The last window closes: what the echo switched on goes off, and what
    // comes after is read but never echoed.
    b->close();
    EXPECT_FALSE(model::AnalyserOpen);
    EXPECT_EQ(Sent().mid(3), QStringList({"80 3C 40", "80 40 40", "80 43 40"}));
    ASSERT_TRUE(platform::loopback::Feed(NoteOn(69, 100)));
    ASSERT_TRUE(WaitFor([&] { return dlg->KeyboardHolds(69); }));
    EXPECT_EQ(dlg->Midi_IF_Input->PendingCount(), 0);
    EXPECT_EQ(Sent().size(), 6);
}

// Three windows open: what the keyboard plays into the newest shows and is
// named in all of them, and each window that takes the input over as a
// newer one closes names what is held at once, with what was clicked in the
// closed one, without waiting for the next note.
TEST_F(AnalyserMidi, EveryWindowShowsWhatIsPlayedAndTheOneTakingOverNamesItAtOnce)
{
    TFormAnalyse *b = NewWindow();
    TFormAnalyse *c = NewWindow();
    Play(NoteOn(60, 100), 1);
    Play(NoteOn(64, 100), 2);
    Play(NoteOn(67, 100), 3);
    for (TFormAnalyse *window : {a, b, c}) {
        EXPECT_EQ(ShownHeld(window), QList<int>({37, 41, 44}));
        EXPECT_EQ(window->TntLabel1->text(), "CMajor");
    }
    EXPECT_EQ(c->LedIn->brushColor(), Red);
    EXPECT_EQ(b->LedIn->brushColor(), TLamp::OffColor());

    Click(KeyOf(c, 23)); // B flat, by a click: nothing is named yet
    EXPECT_EQ(b->TntLabel1->text(), "CMajor");
    c->close();
    EXPECT_EQ(FormAnalyse, b);
    EXPECT_EQ(b->TntLabel1->text(), "C7th");
    EXPECT_EQ(b->TntLabel2->text(), " C7");

    Click(KeyOf(b, 23));
    Click(KeyOf(b, 13)); // a C two octaves down
    b->close();
    EXPECT_EQ(FormAnalyse, a);
    EXPECT_EQ(a->TntLabel1->text(), "CMajor");
    for (TFormAnalyse *window : {a, b, c})
        EXPECT_EQ(ShownHeld(window), QList<int>({13, 37, 41, 44}));

    // The keyboard lets E go; the click holds its C still.
    Play(NoteOn(64, 0), 4);
    EXPECT_EQ(a->TntLabel1->text(), "CPower chord");
    EXPECT_EQ(a->LedIn->brushColor(), Red);
    for (TFormAnalyse *window : {a, b, c})
        EXPECT_EQ(ShownHeld(window), QList<int>({13, 37, 44}));
    EXPECT_EQ(HeldKeys(), QList<int>({13, 37, 44}));
    EXPECT_EQ(Sent(), QStringList({"90 3C 64", "90 40 64", "90 43 64", "90 40 00"}));
}

// A musician hears what they play through the program at once, however
// busy its windows are: the echo of a note leaves as the note arrives, also
// after the output was opened anew, and the window shows the note once it
// can.
TEST_F(AnalyserMidi, ANotesEchoLeavesAsItArrivesWhileTheWindowsAreBusy)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(platform::loopback::Feed(NoteOn(60 + round, 100)));
        // Nothing is handled meanwhile.
        EXPECT_TRUE(WaitWithoutHandling([&] { return Sent().size() == round + 1; })) << round;
        dlg->CloseOutput();
        dlg->OpenOutput();
    }
    ASSERT_TRUE(WaitFor([&] { return HeldKeys() == QList<int>({37, 38}); }));
    EXPECT_EQ(Sent(), QStringList({"90 3C 64", "90 3D 64"}));
}

// A system-exclusive block, and what came while the window had it still to
// send, go out in the order they came.
TEST_F(AnalyserMidi, EchoesKeepTheOrderOfArrival)
{
    ASSERT_TRUE(platform::loopback::Feed({0xF0, 0x7D, 0x01, 0xF7, 0x90, 0x3C, 0x64}));
    ASSERT_TRUE(WaitWithoutHandling([&] { return dlg->Midi_IF_Input->PendingCount() == 2; }));
    ASSERT_TRUE(platform::loopback::Feed(NoteOn(64, 100)));
    ASSERT_TRUE(WaitWithoutHandling([&] { return dlg->Midi_IF_Input->PendingCount() == 3; }));
    dlg->Midi_IF_Input->Start();
    EXPECT_TRUE(Sent().isEmpty()) << "nothing ahead of the block";

    ASSERT_TRUE(WaitFor([&] { return dlg->Midi_IF_Input->PendingCount() == 0 && Sent().size() == 3; }));
    Play(NoteOn(67, 100), 4);
    EXPECT_EQ(Sent(), QStringList({"F0 7D 01 F7", "90 3C 64", "90 40 64", "90 43 64"}));
    EXPECT_EQ(HeldKeys(), QList<int>({37, 41, 44}));
}

// A note-off sent as velocity 0 for a key that was never pressed (a keyboard
// switched on while a key was down, or a note held before the window opened)
// must not leave a count below zero: the next chord on that pitch class
// would not be found.
TEST_F(AnalyserMidi, AStrayReleaseDoesNotHideLaterChords)
{
    Play(NoteOn(48, 0), 1);
    EXPECT_EQ(Counts(), CountsOf({}));
    Play(NoteOn(60, 100), 2);
    Play(NoteOn(64, 100), 3);
    Play(NoteOn(67, 100), 4);
    EXPECT_EQ(a->TntLabel1->text(), "CMajor");
}

// A key held already is held once, whatever held it: C pressed twice without
// a release, then released once, with E and G held, shows E and G and names
// what they form, which is nothing. A click on a key the keyboard holds lets
// it go; a key clicked and then played is one held key, let go by the
// keyboard's release.
TEST_F(AnalyserMidi, AKeyHeldAlreadyIsNotCountedAgainSoTheNameMatchesTheKeysShown)
{
    Play(NoteOn(60, 100), 1);
    Play(NoteOn(64, 100), 2);
    Play(NoteOn(67, 100), 3);
    Play(NoteOn(60, 100), 4);
    ExpectEveryWindowShows({a}, {37, 41, 44});
    EXPECT_EQ(a->TntLabel1->text(), "CMajor");
    Play(NoteOn(60, 0), 5);
    ExpectEveryWindowShows({a}, {41, 44});
    EXPECT_TRUE(a->TntLabel1->text().isEmpty());
    EXPECT_TRUE(a->TntLabel2->text().isEmpty());

    Click(KeyOf(a, 41));
    ExpectEveryWindowShows({a}, {44});
    Click(KeyOf(a, 37));
    Play(NoteOn(60, 100), 6);
    ExpectEveryWindowShows({a}, {37, 44});
    EXPECT_EQ(a->TntLabel1->text(), "CPower chord");

    // A second window shows the same, and names it as soon as it opens.
    TFormAnalyse *b = NewWindow();
    ExpectEveryWindowShows({a, b}, {37, 44});
    EXPECT_EQ(b->TntLabel1->text(), "CPower chord");
    Play(NoteOn(60, 0), 7);
    ExpectEveryWindowShows({a, b}, {44});
    EXPECT_TRUE(b->TntLabel1->text().isEmpty());
    platform::loopback::ClearSent();
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(NoteOnsSent(), NoteOnsOf({44}));
}

// Notes played while no analysis window is open are never echoed, neither as
// they come nor when a window opens, even before the program has read them:
// the window shows and names exactly the keys the keyboard holds then.
TEST_F(AnalyserMidi, WhatIsPlayedWithNoWindowOpenIsNeverEchoedAndANewWindowShowsTheKeysHeldThen)
{
    a->close();
    // While the windows are busy: everything still waits as the window opens.
    std::vector<uint8_t> played;
    for (const std::vector<uint8_t> &message : std::vector<std::vector<uint8_t>>{{0x90, 62, 100},
                                                                                 {0x90, 60, 100},
                                                                                 {0xB0, 0x07, 0x64},
                                                                                 {0x91, 64, 90},
                                                                                 {0x90, 67, 80},
                                                                                 {0x80, 62, 64},
                                                                                 {0x90, 69, 100},
                                                                                 {0x90, 69, 0}})
        played.insert(played.end(), message.begin(), message.end());
    ASSERT_TRUE(platform::loopback::Feed(played));
    ASSERT_TRUE(WaitWithoutHandling([&] { return dlg->Midi_IF_Input->PendingCount() == 8; }));
    dlg->Midi_IF_Input->Start();
    TFormAnalyse *again = NewWindow();
    EXPECT_EQ(dlg->Midi_IF_Input->PendingCount(), 0);
    ExpectEveryWindowShows({again}, {37, 41, 44});
    EXPECT_EQ(again->TntLabel1->text(), "CMajor");
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Sent().isEmpty()) << Sent().join(", ").toStdString();

    // Read as they come while no window is open, and still never echoed.
    again->close();
    ASSERT_TRUE(platform::loopback::Feed({0x90, 64, 0, 0x90, 65, 100}));
    ASSERT_TRUE(WaitFor([&] { return dlg->KeyboardHolds(65) && !dlg->KeyboardHolds(64); }));
    TFormAnalyse *third = NewWindow();
    ExpectEveryWindowShows({third}, {37, 42, 44});
    EXPECT_EQ(third->TntLabel1->text(), "CSus 4th <OR> FSus 2nd");
    EXPECT_TRUE(Sent().isEmpty()) << Sent().join(", ").toStdString();

    // What comes once a window is open is echoed at once.
    Play(NoteOn(67, 0), 1);
    EXPECT_EQ(Sent(), QStringList{"90 43 00"});
    ExpectEveryWindowShows({third}, {37, 42});
}

// A keyboard left on while no analysis window is open sends notes,
// aftertouch or controllers, more than the input's buffer of 1024 events
// holds while the program is busy. What finds the buffer full is lost, but
// input must go on, and nothing of it is ever echoed: the window, once open,
// echoes nothing that came before it, holds no key the keyboard may have let
// go, and hears the chord played next.
struct Flood {
    const char *what;
    int events;
    // Event n of the flood, as a keyboard sends it.
    std::vector<uint8_t> (*event)(int n);
};

void PrintTo(const Flood &flood, std::ostream *out)
{
    *out << flood.events << ' ' << flood.what;
}

std::vector<uint8_t> NotePressedThenReleased(int n)
{
    // A 61-key keyboard: some notes lie beyond the window's four octaves.
    const auto note = uint8_t(36 + (n / 2) % 60);
    return {0x90, note, uint8_t(n % 2 ? 0 : 100)};
}

// The buffer's last place takes a note whose release is lost.
std::vector<uint8_t> ControllerThenNotes(int n)
{
    return n == 0 ? std::vector<uint8_t>{0xB0, 0x01, 0x00} : NotePressedThenReleased(n - 1);
}

std::vector<uint8_t> AftertouchOrController(int n)
{
    const auto value = uint8_t(n % 128);
    switch (n % 3) {
    case 0:
        return {0xA0, 60, value};
    case 1:
        return {0xB0, 0x01, value};
    default:
        return {0xD0, value};
    }
}

class AnalyserMidiFull : public AnalyserMidi {
protected:
    static constexpr int Capacity = 1024;

    TMidiInput *Input() const { return dlg->Midi_IF_Input; }

    static std::vector<uint8_t> BytesOf(const Flood &flood)
    {
        std::vector<uint8_t> bytes;
        for (int n = 0; n < flood.events; ++n) {
            const auto event = flood.event(n);
            bytes.insert(bytes.end(), event.begin(), event.end());
        }
        return bytes;
    }

    // The flood comes in one write while the windows are busy, which fills
    // the buffer; then the windows handle what waits.
    void FeedWhileBusy(const std::vector<uint8_t> &bytes, int events)
    {
        ASSERT_TRUE(platform::loopback::Feed(bytes));
        const auto lost = uint32_t(std::max(events - Capacity, 0));
        const int kept = std::min(events, Capacity);
        const auto stored = [&] { return Input()->LostCount() == lost && Input()->PendingCount() == kept; };
        ASSERT_TRUE(WaitWithoutHandling(stored)) << Input()->LostCount() << " lost, " << Input()->PendingCount();
        Input()->Start();
    }

    void FeedWithTheWindowClosed(const Flood &flood)
    {
        a->close();
        FeedWhileBusy(BytesOf(flood), flood.events);
        ASSERT_TRUE(WaitFor([&] { return Input()->PendingCount() == 0; }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(Sent().isEmpty());
    }

    // What the echo leaves sounding, replayed as a synthesizer hears it:
    // "channel note" of each note switched on and not off.
    static QStringList Sounding()
    {
        QStringList sounding;
        for (const QString &message : Sent()) {
            const QStringList bytes = message.split(' ');
            if (bytes.size() != 3 || (bytes[0][0] != '9' && bytes[0][0] != '8'))
                continue;
            const QString note = bytes[0].mid(1) + ' ' + bytes[1];
            sounding.removeAll(note);
            if (bytes[0][0] == '9' && bytes[2] != "00")
                sounding << note;
        }
        return sounding;
    }
};

class AnalyserMidiAfterAFlood : public AnalyserMidiFull, public testing::WithParamInterface<Flood> {};

TEST_P(AnalyserMidiAfterAFlood, ANewWindowEchoesNothingOfItAndNamesTheNextChord)
{
    const Flood &flood = GetParam();
    FeedWithTheWindowClosed(flood);
    TFormAnalyse *again = NewWindow();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Sent().isEmpty()) << Sent().size() << " echoed";
    ExpectEveryWindowShows({again}, {});
    // Nothing was open to say it.
    EXPECT_TRUE(again->LabelStatus->isHidden());

    Play(NoteOn(60, 100), 1);
    Play(NoteOn(64, 100), 2);
    Play(NoteOn(67, 100), 3);
    EXPECT_EQ(Sent(), QStringList({"90 3C 64", "90 40 64", "90 43 64"}));
    ExpectEveryWindowShows({again}, {37, 41, 44});
    EXPECT_EQ(again->TntLabel1->text(), "CMajor");
}

INSTANTIATE_TEST_SUITE_P(Floods, AnalyserMidiAfterAFlood,
                         testing::Values(Flood{"notes", 1000, NotePressedThenReleased},
                                         Flood{"notesWithALostRelease", 1025, ControllerThenNotes},
                                         Flood{"notes", 1030, NotePressedThenReleased},
                                         Flood{"notes", 5000, NotePressedThenReleased},
                                         Flood{"controllers", 5000, AftertouchOrController}),
                         [](const testing::TestParamInfo<Flood> &info) {
                             return std::string(info.param.what) + std::to_string(info.param.events);
                         });

// However many events wait, the handler takes a bounded batch of them and
// lets the event loop run before the next batch, so that a click is answered
// while a flood comes in. Every event is still taken, in order.
TEST_F(AnalyserMidiFull, WaitingEventsAreTakenInBatchesWithTheEventLoopRunningBetween)
{
    const Flood flood{"notes", 1000, NotePressedThenReleased};
    FeedWhileBusy(BytesOf(flood), flood.events);
    // Queued after the notice of the waiting events, as a click would come
    // in while they are taken.
    int waitingMeanwhile = -1;
    QTimer::singleShot(0, [&] { waitingMeanwhile = Input()->PendingCount(); });
    ASSERT_TRUE(WaitFor([&] { return Input()->PendingCount() == 0 && waitingMeanwhile >= 0; }));
    EXPECT_GT(waitingMeanwhile, 0);
    EXPECT_LT(waitingMeanwhile, flood.events);

    QStringList echoes;
    for (int n = 0; n < flood.events; ++n)
        echoes << Hex(flood.event(n));
    EXPECT_EQ(Sent(), echoes);
    ExpectEveryWindowShows({a}, {});
    EXPECT_TRUE(a->LabelStatus->isHidden()) << "nothing was lost";
}

// One write larger than the buffer while the window is open, as the issue
// saw it: 3,000 events, of which 1,976 find the buffer full. G's release is
// among them, and so is the release of the note the buffer took last. Once
// the window has read what waited, nothing the echo switched on sounds, no
// key the keyboard may have let go is held, and the window's status line says
// once, in the language in force, how much was lost. Playing goes on.
struct Burst {
    int language;
    const char *said;
};

void PrintTo(const Burst &burst, std::ostream *out)
{
    *out << (burst.language == 1 ? "English" : "French");
}

class AnalyserMidiBurst : public AnalyserMidiFull, public testing::WithParamInterface<Burst> {};

TEST_P(AnalyserMidiBurst, LeavesNothingSoundingNorHeldAndSaysSoOnce)
{
    model::Language = GetParam().language;
    Play(NoteOn(60, 100), 1);
    Play(NoteOn(64, 100), 2);
    Play(NoteOn(67, 100), 3);
    Click(KeyOf(a, 1)); // held by a click, which the keyboard's loss leaves alone
    std::vector<uint8_t> bytes = BytesOf({"burst", 2999, ControllerThenNotes});
    for (const uint8_t byte : NoteOn(67, 0))
        bytes.push_back(byte);
    int shown = 0;
    new TEventCounter(QEvent::Show, shown, a->LabelStatus);
    FeedWhileBusy(bytes, 3000);
    ASSERT_EQ(Input()->LostCount(), 1976u);
    ASSERT_TRUE(WaitFor([&] { return Input()->PendingCount() == 0; }));
    // It says so for a while; here, for as long as the test looks.
    EXPECT_TRUE(a->TimerStatus->isActive());
    a->TimerStatus->stop();

    EXPECT_EQ(Sounding(), QStringList()) << Sent().join(", ").toStdString();
    ExpectEveryWindowShows({a}, {1});
    EXPECT_TRUE(a->TntLabel1->text().isEmpty());
    EXPECT_TRUE(a->LabelStatus->isVisible());
    EXPECT_EQ(a->LabelStatus->text(), QString::fromUtf8(GetParam().said));
    EXPECT_EQ(shown, 1);

    const qsizetype sent = Sent().size();
    Play(NoteOn(60, 100), sent + 1);
    Play(NoteOn(64, 100), sent + 2);
    Play(NoteOn(67, 100), sent + 3);
    EXPECT_EQ(Sent().mid(sent), QStringList({"90 3C 64", "90 40 64", "90 43 64"}));
    ExpectEveryWindowShows({a}, {1, 37, 41, 44});
    EXPECT_EQ(a->LabelStatus->text(), QString::fromUtf8(GetParam().said));
    EXPECT_EQ(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AnalyserMidiBurst,
    testing::Values(Burst{1, "MIDI input overflowed: 1976 events lost. The keys played were let go and their notes "
                             "switched off."},
                    Burst{2, "Entrée MIDI débordée : 1976 événements perdus. Les touches jouées sont relâchées et "
                             "leurs notes coupées."}),
    [](const testing::TestParamInfo<Burst> &info) { return info.param.language == 1 ? "English" : "French"; });

// Events lost while the window reads what waits, and a note that comes after
// them: the loss is dealt with where it lies, before that note, so the note
// is heard and held and everything played before it is let go.
TEST_F(AnalyserMidiFull, ANoteAfterALossIsHeardAndHeldAndWhatCameBeforeIsLetGo)
{
    Play(NoteOn(67, 100), 1);
    FeedWhileBusy(BytesOf({"notes", 1100, ControllerThenNotes}), 1100);
    // One batch makes room; the note comes before the rest is read.
    dlg->Midi_IF_InputMidiInput(Input());
    const int waiting = Input()->PendingCount();
    ASSERT_LT(waiting, Capacity);
    ASSERT_TRUE(platform::loopback::Feed(NoteOn(60, 100)));
    ASSERT_TRUE(WaitWithoutHandling([&] { return Input()->PendingCount() == waiting + 1; }));
    Input()->Start();
    ASSERT_TRUE(WaitFor([&] { return Input()->PendingCount() == 0 && Sent().last() == "90 3C 64"; }))
        << Sent().last().toStdString();

    EXPECT_EQ(Sounding(), QStringList{"0 3C"}) << Sent().join(", ").toStdString();
    ExpectEveryWindowShows({a}, {37});
    EXPECT_EQ(a->LabelStatus->text(),
              "MIDI input overflowed: 76 events lost. The keys played were let go and their notes switched off.");
}

// The driver lends the input 16 receive buffers for system-exclusive blocks;
// a block lost to the full buffer must give its buffer back, or such input
// stops for the session after the sixteenth.
TEST_F(AnalyserMidiFull, SysexBlocksLostWhileTheBufferIsFullLeaveSysexInputWorking)
{
    std::vector<uint8_t> bytes = BytesOf({"notes", Capacity, NotePressedThenReleased});
    for (int n = 1; n <= 16; ++n)
        for (const uint8_t byte : {0xF0, 0x7D, n, 0x01, 0x02, 0xF7})
            bytes.push_back(uint8_t(byte));
    FeedWhileBusy(bytes, Capacity + 16);
    ASSERT_TRUE(WaitFor([&] { return Input()->PendingCount() == 0; }));

    std::vector<uint8_t> block{0xF0, 0x7D};
    QStringList echo{"F0", "7D"};
    for (int i = 0; i < 300; ++i) {
        block.push_back(uint8_t(i % 128));
        echo << QStringLiteral("%1").arg(i % 128, 2, 16, QLatin1Char('0')).toUpper();
    }
    block.push_back(0xF7);
    echo << "F7";
    Play(block, Capacity + 1);
    EXPECT_EQ(Sent().last(), echo.join(' '));
}

// Every system-exclusive message echoed ends with its F7. A block a status
// byte cut short is dropped, and so is one too long to go out as one
// message; one longer than a receive buffer goes out whole, as one message.
struct SysexCase {
    const char *what;
    std::vector<uint8_t> bytes; // followed by a note-on, which is echoed
    int blockEchoed;            // its length, 0 when dropped
};

void PrintTo(const SysexCase &sysex, std::ostream *out)
{
    *out << sysex.what;
}

std::vector<uint8_t> Block(std::size_t length)
{
    std::vector<uint8_t> block(length, 0x11);
    block.front() = 0xF0;
    block[1] = 0x7D;
    block.back() = 0xF7;
    return block;
}

class AnalyserMidiSysex : public AnalyserMidi, public testing::WithParamInterface<SysexCase> {};

TEST_P(AnalyserMidiSysex, GoesOutWholeWithItsF7OrNotAtAll)
{
    std::vector<uint8_t> bytes = GetParam().bytes;
    for (const uint8_t byte : NoteOn(62, 100))
        bytes.push_back(byte);
    Play(bytes, GetParam().blockEchoed ? 2 : 1);
    const QStringList sent = Sent();
    EXPECT_EQ(sent.last(), "90 3E 64");
    for (const QString &message : sent)
        EXPECT_TRUE(!message.startsWith("F0") || message.endsWith("F7")) << message.left(40).toStdString();
    if (GetParam().blockEchoed) {
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[0], Hex(GetParam().bytes));
        EXPECT_EQ(sent[0].size(), GetParam().blockEchoed * 3 - 1);
    } else {
        EXPECT_EQ(sent.size(), 1);
    }
    EXPECT_EQ(HeldKeys(), QList<int>{39});

    // Input goes on, system-exclusive blocks with it.
    Play(Block(10), sent.size() + 1);
    EXPECT_EQ(Sent().last(), Hex(Block(10)));
}

INSTANTIATE_TEST_SUITE_P(Blocks, AnalyserMidiSysex,
                         testing::Values(SysexCase{"CutShortByAStatus", {0xF0, 0x7E, 0x7F, 0x09}, 0},
                                         SysexCase{"LongerThanAReceiveBuffer", Block(5000), 5000},
                                         SysexCase{"LongerThanOneMessage", Block(70000), 0}),
                         [](const testing::TestParamInfo<SysexCase> &info) { return std::string(info.param.what); });

// A key held on the keyboard while the last analysis window closes: the echo
// stops, the note goes off on the channel it was echoed on and a pedal it
// left down is lifted. The key's release, coming later, is not echoed.
TEST_F(AnalyserMidi, TheLastWindowClosingSwitchesOffWhatTheEchoLeftSounding)
{
    Play({0x91, 60, 100}, 1);
    Play({0xB1, 64, 127}, 2); // the sustain pedal, down
    Play({0x9F, 48, 90}, 3);
    Play({0x9F, 48, 0}, 4); // let go: nothing to switch off
    Play({0xB0, 64, 127}, 5);
    Play({0xB0, 64, 0}, 6);
    a->close();
    EXPECT_EQ(Sent().mid(6), QStringList({"81 3C 40", "B1 40 00"}));

    ASSERT_TRUE(platform::loopback::Feed({0x81, 60, 64, 0xB1, 64, 0}));
    ASSERT_TRUE(WaitFor([&] { return !dlg->KeyboardHolds(60); }));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Sent().size(), 8);
}

TEST_F(AnalyserMidi, WithoutAnOutputNothingIsEchoedButKeysArePressed)
{
    dlg->CloseOutput();
    ASSERT_TRUE(platform::loopback::Feed(NoteOn(60, 100)));
    ASSERT_TRUE(WaitFor([&] { return !HeldKeys().isEmpty(); }));
    EXPECT_EQ(HeldKeys(), QList<int>{37});
    EXPECT_TRUE(Sent().isEmpty());
}

} // namespace
