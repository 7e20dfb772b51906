// The chord analysis window: its keyboard and controls, keys held by
// clicking, the find-chord button that names and plays them, the keys of the
// keyboard that act on the whole window, and how several windows share the
// program's held keys.
#include "AnalyseFixture.h"

#include "model/ChordTable.h"
#include "platform/Exception.h"
#include "ui/Colors.h"
#include "ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

namespace {

class Analyser : public AnalyserTest {
protected:
    TFormAnalyse *a = nullptr;

    // A window beside the main window and a set-up dialog that has the
    // loopback output open, or none.
    void OpenWindow(bool withOutput = true)
    {
        OpenProgram(withOutput);
        a = NewWindow();
    }

    void ClickKeys(std::initializer_list<int> keys, TFormAnalyse *window = nullptr)
    {
        for (const int n : keys)
            Click(KeyOf(window ? window : a, n));
    }
};

// ---------------------------------------------------------------------------
// The window

TEST_F(Analyser, IsAToolWindowWithItsControlsWhereTheyAreDesigned)
{
    OpenWindow();
    EXPECT_EQ(a->objectName(), "FormAnalyse");
    EXPECT_TRUE(a->windowFlags() & Qt::Tool);
    EXPECT_EQ(a->windowTitle(), "Chord analyser");
    EXPECT_EQ(FormAnalyse, a);
    EXPECT_TRUE(model::AnalyserOpen);

    struct Place {
        const char *name;
        QRect rect;
    };
    const Place places[] = {
        {"Image1", {8, 14, 616, 105}},    {"BtnClear", {632, 16, 73, 22}}, {"BtnChord", {632, 48, 73, 57}},
        {"LedIn", {640, 110, 9, 9}},      {"LedOut", {688, 110, 9, 9}},    {"TntLabel1", {8, 132, 689, 25}},
        {"TntLabel2", {8, 160, 689, 25}},
    };
    for (const Place &place : places) {
        const auto *control = a->Panel3->findChild<QWidget *>(QString::fromLatin1(place.name));
        ASSERT_NE(control, nullptr) << place.name;
        EXPECT_EQ(control->geometry(), place.rect) << place.name;
    }
    EXPECT_EQ(a->Image1->Picture().size(), QSize(616, 105));
    EXPECT_EQ(a->BtnClear->text(), "Clear");
    EXPECT_FALSE(a->BtnChord->icon().isNull());
    EXPECT_EQ(a->Timer1->interval(), 300);
    EXPECT_FALSE(a->Timer1->isActive());
    EXPECT_EQ(a->LedIn->brushColor(), TLamp::OffColor());
    EXPECT_EQ(a->LedOut->brushColor(), TLamp::OffColor());
    // Only the buttons show their hints.
    EXPECT_EQ(HintOf(a->LedIn), "MIDI-IN activity");
    EXPECT_FALSE(ShowsHint(a->LedIn));
    EXPECT_FALSE(ShowsHint(a->LedOut));
    EXPECT_TRUE(ShowsHint(a->BtnChord));
    EXPECT_EQ(a->TntLabel1->font().pixelSize(), 13);
    EXPECT_EQ(a->TntLabel2->font().pixelSize(), 15);
    EXPECT_EQ(BgrFromColor(a->TntLabel1->palette().color(QPalette::WindowText)), 0xFF0000u);
}

TEST_F(Analyser, HasFourOctavesOfKeysBoundInOrderToTheProgramsTable)
{
    OpenWindow();
    struct Case {
        int key;
        QRect rect;
        TShapePianoType shape;
        int tag;
        uint32_t colour;
    };
    const Case cases[] = {
        {1, {9, 16, 21, 103}, Piano_C, 1, Ivory},         {2, {24, 17, 11, 58}, jstRoundRect, 2, Black},
        {3, {31, 16, 21, 103}, Piano_D, 3, Ivory},        {5, {53, 16, 21, 103}, Piano_E, 5, Ivory},
        {6, {75, 16, 21, 103}, Piano_C, 6, Ivory},        {7, {89, 17, 11, 58}, jstRoundRect, 7, Black},
        {10, {119, 16, 21, 103}, Piano_A, 10, Ivory},     {12, {141, 16, 21, 103}, Piano_B, 12, Ivory},
        {13, {163, 16, 21, 103}, Piano_C, 1, Ivory},      {14, {178, 17, 11, 58}, jstRoundRect, 2, Black},
        {47, {601, 17, 11, 58}, jstRoundRect, 11, Black}, {48, {603, 16, 21, 103}, Piano_B, 12, Ivory},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        TShapePiano *key = KeyOf(a, c.key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->geometry(), c.rect);
        EXPECT_EQ(key->Shape(), c.shape);
        EXPECT_EQ(key->Tag(), c.tag);
        EXPECT_EQ(key->brushColor(), c.colour);
        EXPECT_EQ(key->OnClickUnselectColor(), c.colour);
    }
    for (int n = 1; n <= 48; ++n) {
        TShapePiano *key = KeyOf(a, n);
        EXPECT_EQ(AnalyserKeys[n - 1].Key, key) << n;
        EXPECT_TRUE(key->Hover() && key->ClickSelect() && key->Switch()) << n;
        EXPECT_EQ(key->OnClickSelectColor(), Green);
        EXPECT_EQ(key->OnHoverColor(), 0xA6CAF0u);
        EXPECT_EQ(key->penStyle(), Qt::NoPen);
        EXPECT_FALSE(key->Value());
    }
}

TEST_F(Analyser, TextsFollowTheLanguageAndAnyOtherLanguageKeepsTheDesignedOnes)
{
    struct Case {
        int language;
        const char *caption;
        const char *chordHint;
        const char *clearHint;
    };
    const Case cases[] = {
        {1, "Chord analyser", "Find the chord", "Clear"},
        {2, "Analyse d'accord", "Trouver l'accord", "Effacer"},
        {3, "Chord analyser", "Chord ?", ""},
    };
    OpenProgram(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        model::Language = c.language;
        TFormAnalyse *window = NewWindow();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(HintOf(window->BtnChord), QString::fromUtf8(c.chordHint));
        EXPECT_EQ(HintOf(window->BtnClear), QString::fromUtf8(c.clearHint));
        EXPECT_EQ(window->BtnClear->text(), "Clear");
    }
}

TEST_F(Analyser, FrenchChordNamesComeFromTheTableBuiltAtStart)
{
    Store("Language", 2);
    Store("Notation", 0);
    OpenWindow(false);
    ClickKeys({13, 17, 20});
    a->BtnChord->click();
    EXPECT_EQ(a->TntLabel1->text(), "Do majeur");
    EXPECT_EQ(a->TntLabel2->text(), " Do DoMaj"); // the empty major symbol, then its alternative
    EXPECT_EQ(a->windowTitle(), "Analyse d'accord");
}

// ---------------------------------------------------------------------------
// Keys held by clicking

TEST_F(Analyser, AClickTogglesAKeyAndItsCountAndASecondClickUndoesIt)
{
    OpenWindow();
    TShapePiano *c = KeyOf(a, 13);
    Click(c);
    EXPECT_TRUE(c->Value());
    EXPECT_EQ(c->brushColor(), Green);
    EXPECT_EQ(HeldKeys(), QList<int>{13});
    EXPECT_EQ(Counts(), CountsOf({0}));

    Click(KeyOf(a, 37)); // C again, three octaves up
    EXPECT_EQ(Counts(), CountsOf({0, 0}));

    Click(c);
    EXPECT_FALSE(c->Value());
    EXPECT_EQ(c->brushColor(), Ivory);
    EXPECT_EQ(HeldKeys(), QList<int>{37});
    EXPECT_EQ(Counts(), CountsOf({0}));

    TShapePiano *black = KeyOf(a, 2);
    Click(black);
    Click(black);
    EXPECT_EQ(black->brushColor(), Black);
    // A click alone never names a chord.
    EXPECT_TRUE(a->TntLabel1->text().isEmpty());
}

TEST_F(Analyser, ARightClickChangesNothing)
{
    OpenWindow();
    Click(KeyOf(a, 13), Qt::RightButton);
    EXPECT_FALSE(KeyOf(a, 13)->Value());
    EXPECT_EQ(KeyOf(a, 13)->brushColor(), Ivory);
    EXPECT_TRUE(HeldKeys().isEmpty());
    EXPECT_EQ(Counts(), CountsOf({}));
}

TEST_F(Analyser, OnlyAKeyMayReportAKeyRelease)
{
    OpenWindow();
    try {
        a->ShapePiano1MouseUp(a->BtnClear, Qt::LeftButton, {}, 1, 1);
        FAIL() << "no error";
    } catch (const platform::Exception &error) {
        EXPECT_EQ(error.Message(), "Invalid class typecast");
    }
    EXPECT_EQ(Counts(), CountsOf({}));
}

// ---------------------------------------------------------------------------
// Finding and playing the chord

TEST_F(Analyser, SpacePlaysTheHeldKeysInAscendingOrderOnTheChannelWithTheTransposition)
{
    struct Case {
        const char *what;
        int channel;
        int detune;
        std::initializer_list<int> clicked;
        QStringList sent;
    };
    const Case cases[] = {
        {"C major, clicked top down", 0, 0, {20, 17, 13}, {"90 30 40", "90 34 40", "90 37 40"}},
        {"lowest and highest key", 0, 0, {48, 1}, {"90 24 40", "90 53 40"}},
        {"channel 16, a tone down", 15, -2, {13, 20}, {"9F 2E 40", "9F 35 40"}},
    };
    OpenProgram(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        a = NewWindow();
        model::MidiChannel = c.channel;
        model::Detune = c.detune;
        ClickKeys(c.clicked);
        platform::loopback::ClearSent();
        QTest::keyClick(a, Qt::Key_Space);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(a->LedOut->brushColor(), Red);
        EXPECT_TRUE(a->Timer1->isActive());
        a->BtnClear->click();
        a->Timer1Timer();
    }
}

TEST_F(Analyser, FindTheChordNamesEveryMatchAndTheLampGoesOutAtTheTimersTick)
{
    OpenWindow();
    ClickKeys({13, 17, 21}); // C E G#
    a->BtnChord->click();
    EXPECT_EQ(a->TntLabel1->text(), "C augmented <OR> C augmented <OR> E augmented <OR> E augmented"
                                    " <OR> Ab augmented <OR> Ab augmented");
    EXPECT_TRUE(a->TntLabel2->text().startsWith(" C+5 C+ C(#5) Caug <OR>  Caug C+5"));
    EXPECT_EQ(Sent(), QStringList({"91 30 40", "91 34 40", "91 38 40"}));
    EXPECT_EQ(a->LedOut->brushColor(), Red);
    EXPECT_EQ(a->LedIn->brushColor(), TLamp::OffColor());

    ASSERT_TRUE(WaitFor([&] { return !a->Timer1->isActive(); }));
    EXPECT_EQ(a->LedOut->brushColor(), TLamp::OffColor());
}

TEST_F(Analyser, OneKeyNamesNothingButIsStillPlayed)
{
    OpenWindow();
    a->TntLabel1->setText("old");
    ClickKeys({13});
    a->BtnChord->click();
    EXPECT_TRUE(a->TntLabel1->text().isEmpty());
    EXPECT_TRUE(a->TntLabel2->text().isEmpty());
    EXPECT_EQ(Sent(), QStringList{"91 30 40"});
}

TEST_F(Analyser, WithoutAnOutputFindTheChordOnlyNamesIt)
{
    OpenWindow(false);
    ClickKeys({13, 20});
    a->BtnChord->click();
    EXPECT_EQ(a->TntLabel1->text(), "CPower chord");
    EXPECT_EQ(a->TntLabel2->text(), " C5");
    EXPECT_EQ(a->LedOut->brushColor(), TLamp::OffColor());
    EXPECT_FALSE(a->Timer1->isActive());
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Analyser, EnablingTheRunningTimerKeepsItsPeriod)
{
    OpenWindow();
    a->BtnChord->click();
    ASSERT_TRUE(a->Timer1->isActive());
    QThread::msleep(20);
    const int left = a->Timer1->remainingTime();
    a->BtnChord->click();
    EXPECT_LE(a->Timer1->remainingTime(), left);
}

TEST_F(Analyser, EscapeReleasesTheKeysButKeepsTheResultsAndClearEmptiesThemToo)
{
    OpenWindow();
    ClickKeys({13, 17, 20, 14});
    Click(KeyOf(a, 14)); // let go again
    a->BtnChord->click();
    const QString names = a->TntLabel1->text();
    ASSERT_EQ(names, "CMajor");

    QTest::keyClick(a, Qt::Key_Escape);
    EXPECT_TRUE(HeldKeys().isEmpty());
    EXPECT_EQ(Counts(), CountsOf({}));
    for (const int n : {13, 14, 17, 20}) {
        EXPECT_FALSE(KeyOf(a, n)->Value()) << n;
        EXPECT_EQ(KeyOf(a, n)->brushColor(), KeyOf(a, n)->OnClickUnselectColor()) << n;
    }
    EXPECT_EQ(a->TntLabel1->text(), names);

    ClickKeys({13, 20});
    a->BtnClear->click();
    EXPECT_TRUE(HeldKeys().isEmpty());
    EXPECT_EQ(Counts(), CountsOf({}));
    EXPECT_TRUE(a->TntLabel1->text().isEmpty());
    EXPECT_TRUE(a->TntLabel2->text().isEmpty());
}

TEST_F(Analyser, AKeyReleasedUnderTheMouseStaysReleasedWhenTheMouseGoes)
{
    OpenWindow();
    TShapePiano *e = KeyOf(a, 17);
    Enter(e);
    Click(e);
    QTest::keyClick(a, Qt::Key_Escape);
    EXPECT_EQ(e->brushColor(), Ivory);
    Leave(e);
    EXPECT_EQ(e->brushColor(), Ivory);
}

TEST_F(Analyser, TheWindowHearsSpaceAndEscapeWhateverHasTheFocus)
{
    OpenWindow();
    a->activateWindow();
    ClickKeys({13, 20});
    // The buttons never take the focus, so Space cannot click Clear instead.
    EXPECT_EQ(a->BtnClear->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(a->BtnChord->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(a, Qt::Key_Space);
    EXPECT_EQ(a->TntLabel1->text(), "CPower chord");
    QTest::keyClick(a, Qt::Key_A);
    EXPECT_EQ(HeldKeys(), QList<int>({13, 20}));
    QTest::keyClick(a, Qt::Key_Escape);
    EXPECT_TRUE(HeldKeys().isEmpty());
}

TEST_F(Analyser, ALongResultKeepsOneLineAndShowsAllOfItInTheToolTip)
{
    OpenWindow();
    ClickKeys({13, 20});
    a->BtnChord->click();
    EXPECT_TRUE(a->TntLabel1->toolTip().isEmpty()); // "C5" fits

    a->BtnClear->click();
    ClickKeys({13, 17, 21});
    a->BtnChord->click();
    EXPECT_FALSE(a->TntLabel2->wordWrap());
    const QString tip = a->TntLabel2->toolTip();
    ASSERT_FALSE(tip.isEmpty());
    for (const char *match : {"C+5 C+ C(#5) Caug", "Ab+5 Ab+ Ab(#5) Abaug", "Abaug Ab+5 Ab+ Ab(#5)"})
        EXPECT_TRUE(tip.contains(QString::fromLatin1(match).toHtmlEscaped())) << match;
    EXPECT_EQ(a->TntLabel2->toolTip().count("<br>"), 5); // one match a line
}

// ---------------------------------------------------------------------------
// Several windows

TEST_F(Analyser, TheMenuEntryShowsANewWindowEachTimeWithoutWaiting)
{
    OpenProgram(false);
    w->mnuChordanalysis->trigger();
    TFormAnalyse *first = FormAnalyse;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(model::AnalyserOpen);
    first->close();

    w->mnuChordanalysis->trigger();
    ASSERT_NE(FormAnalyse, first);
    EXPECT_TRUE(FormAnalyse->isVisible());
    EXPECT_TRUE(model::AnalyserOpen);
    // The closed window is kept, hidden.
    EXPECT_EQ(w->findChildren<TFormAnalyse *>(), (QList<TFormAnalyse *>{first, FormAnalyse}));
    EXPECT_TRUE(first->isHidden());
}

// A window opened while none is open starts afresh: the keys clicked in a
// window closed since are gone with it, neither shown nor counted, named nor
// played, in the new window or behind it.
TEST_F(Analyser, ANewWindowAfterTheLastClosedHoldsNoKeyClickedBefore)
{
    OpenWindow();
    ClickKeys({13, 17, 20});
    a->close();
    EXPECT_FALSE(model::AnalyserOpen);
    EXPECT_TRUE(a->isHidden());

    TFormAnalyse *second = NewWindow();
    EXPECT_EQ(FormAnalyse, second);
    EXPECT_TRUE(model::AnalyserOpen);
    for (int n = 1; n <= 48; ++n)
        EXPECT_EQ(AnalyserKeys[n - 1].Key, KeyOf(second, n)) << n;
    ExpectEveryWindowShows({a, second}, {});
    EXPECT_TRUE(second->TntLabel1->text().isEmpty());
    second->BtnChord->click();
    EXPECT_TRUE(NoteOnsSent().isEmpty());
    EXPECT_TRUE(second->TntLabel1->text().isEmpty());

    // A click there holds a key once, as in any window.
    Click(KeyOf(second, 17));
    ExpectEveryWindowShows({a, second}, {17});
    Click(KeyOf(second, 17));
    ExpectEveryWindowShows({a, second}, {});
}

// Two windows open at once: C, E and G held in the first, then D clicked in
// the second. The second shows all four keys and names exactly them, and
// plays them.
TEST_F(Analyser, ASecondWindowOpenBesideTheFirstShowsAndNamesEveryHeldKey)
{
    OpenWindow();
    ClickKeys({13, 17, 20});
    TFormAnalyse *second = NewWindow();
    ExpectEveryWindowShows({a, second}, {13, 17, 20});
    Click(KeyOf(second, 15));
    ExpectEveryWindowShows({a, second}, {13, 15, 17, 20});
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(second->TntLabel1->text(), "Cadd 9th <OR> G6th sus 4th");
    EXPECT_EQ(Sent(), NoteOnsOf({13, 15, 17, 20}));
}

// A click counts in whichever open window it lands, not only in the newest;
// Find the chord in the oldest window names and plays what was clicked in
// all three, and lights that window's lamp.
TEST_F(Analyser, AClickInAnyOpenWindowCounts)
{
    OpenWindow();
    TFormAnalyse *middle = NewWindow();
    TFormAnalyse *newest = NewWindow();
    Click(KeyOf(a, 13));
    Click(KeyOf(middle, 17));
    Click(KeyOf(newest, 20));
    ExpectEveryWindowShows({a, middle, newest}, {13, 17, 20});

    Click(a->BtnChord);
    EXPECT_EQ(a->TntLabel1->text(), "CMajor");
    EXPECT_EQ(Sent(), NoteOnsOf({13, 17, 20}));
    EXPECT_EQ(a->LedOut->brushColor(), Red);
    EXPECT_EQ(newest->LedOut->brushColor(), TLamp::OffColor());
    EXPECT_TRUE(newest->TntLabel1->text().isEmpty());
}

// What a person does with three windows open: the same key clicked in one
// window after another, chords found in each, Escape and Clear in one of
// them, a window closed and another opened. After every step each window
// shows exactly the held keys, and Find the chord names and plays exactly
// them in the window it is pressed in.
TEST_F(Analyser, ClicksAcrossThreeWindowsAlwaysShowNameAndPlayExactlyTheHeldKeys)
{
    enum Action { ClickKey, Find, Escape, Clear, CloseIt, OpenAnother };
    struct Step {
        int window; // by order of opening
        Action action;
        int key;                     // ClickKey
        QList<int> held;             // afterwards
        const char *names = nullptr; // Find
    };
    const Step steps[] = {
        {0, ClickKey, 13, {13}},
        {1, ClickKey, 13, {}},
        {2, ClickKey, 13, {13}},
        {2, ClickKey, 13, {}},
        {0, ClickKey, 13, {13}},
        {1, ClickKey, 17, {13, 17}},
        {2, ClickKey, 20, {13, 17, 20}},
        {0, Find, 0, {13, 17, 20}, "CMajor"},
        {1, Find, 0, {13, 17, 20}, "CMajor"},
        {0, ClickKey, 17, {13, 20}},
        {2, ClickKey, 16, {13, 16, 20}},
        {1, Find, 0, {13, 16, 20}, "Cminor"},
        {2, ClickKey, 37, {13, 16, 20, 37}},
        {0, Find, 0, {13, 16, 20, 37}, "Cminor"},
        {1, Escape, 0, {}},
        {0, Find, 0, {}, ""},
        {2, ClickKey, 20, {20}},
        {1, CloseIt, 0, {20}},
        {0, OpenAnother, 0, {20}},
        {3, ClickKey, 13, {13, 20}},
        {0, ClickKey, 13, {20}},
        {2, ClickKey, 13, {13, 20}},
        {3, Find, 0, {13, 20}, "CPower chord"},
        {3, Clear, 0, {}},
        {2, Find, 0, {}, ""},
    };
    OpenWindow();
    std::vector<TFormAnalyse *> all = {a, NewWindow(), NewWindow()};
    int number = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++number);
        TFormAnalyse *window = all[step.window];
        platform::loopback::ClearSent();
        switch (step.action) {
        case ClickKey:
            Click(KeyOf(window, step.key));
            break;
        case Find:
            QTest::keyClick(window, Qt::Key_Space);
            EXPECT_EQ(window->TntLabel1->text(), QString::fromLatin1(step.names));
            EXPECT_EQ(NoteOnsSent(), NoteOnsOf(step.held));
            break;
        case Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Clear:
            Click(window->BtnClear);
            EXPECT_TRUE(window->TntLabel1->text().isEmpty());
            break;
        case CloseIt:
            window->close();
            break;
        case OpenAnother:
            all.push_back(NewWindow());
            break;
        }
        ExpectEveryWindowShows(all, step.held);
    }
}

TEST_F(Analyser, ClosingEitherOfTwoOpenWindowsLeavesTheAnalysisToTheOtherUntilItClosesToo)
{
    for (const int closed : {0, 1}) {
        SCOPED_TRACE(closed);
        OpenWindow();
        TFormAnalyse *windowsOpen[] = {a, NewWindow()};
        TFormAnalyse *other = windowsOpen[1 - closed];
        windowsOpen[closed]->close();
        EXPECT_TRUE(model::AnalyserOpen);
        EXPECT_EQ(FormAnalyse, other);
        for (int n = 1; n <= 48; ++n)
            EXPECT_EQ(AnalyserKeys[n - 1].Key, KeyOf(other, n)) << n;
        other->close();
        EXPECT_FALSE(model::AnalyserOpen);
        windows.clear();
        dlg.reset();
        w.reset();
    }
}

// The older window shows and names the keys held when the input comes back
// to it, at once: a key it showed held that was let go meanwhile shows
// released, and a click then holds it again rather than counting it out.
TEST_F(Analyser, AWindowThatTakesTheInputBackShowsAndNamesTheKeysHeldThen)
{
    OpenWindow();
    TFormAnalyse *older = a;
    ClickKeys({13, 17, 20}, older);
    older->BtnChord->click();
    ASSERT_EQ(older->TntLabel1->text(), "CMajor");
    TFormAnalyse *newer = NewWindow();
    QTest::keyClick(newer, Qt::Key_Escape);
    ClickKeys({8, 13, 16}, newer); // C minor, with the G below the C
    newer->close();

    EXPECT_EQ(FormAnalyse, older);
    ExpectEveryWindowShows({older, newer}, {8, 13, 16});
    EXPECT_EQ(older->TntLabel1->text(), "Cminor");
    EXPECT_EQ(older->TntLabel2->text(), " Cm");
    ClickKeys({20}, older);
    ExpectEveryWindowShows({older, newer}, {8, 13, 16, 20});
    platform::loopback::ClearSent();
    older->BtnChord->click();
    EXPECT_EQ(older->TntLabel1->text(), "Cminor");
    EXPECT_EQ(NoteOnsSent(), NoteOnsOf({8, 13, 16, 20}));
}

// A sustained sound rings until its note-off comes: what Find the chord
// played is switched off before it plays again, and when its window closes,
// each note as it went out whatever Setup says by then.
TEST_F(Analyser, WhatFindTheChordPlayedIsSwitchedOffBeforeTheNextChordAndWhenTheWindowCloses)
{
    OpenProgram(true);
    TFormAnalyse *other = NewWindow();
    a = NewWindow();
    ClickKeys({13, 17, 20});
    a->BtnChord->click();
    Click(KeyOf(a, 20));
    Click(KeyOf(a, 21));
    model::MidiChannel = 3;
    model::Detune = 2;
    a->BtnChord->click();
    EXPECT_EQ(Sent(), QStringList({"91 30 40", "91 34 40", "91 37 40", "81 30 40", "81 34 40", "81 37 40", "93 32 40",
                                   "93 36 40", "93 3A 40"}));

    // Another window has nothing sounding; this one switches off its chord.
    platform::loopback::ClearSent();
    other->close();
    EXPECT_TRUE(Sent().isEmpty());
    a->close();
    EXPECT_EQ(Sent(), QStringList({"83 32 40", "83 36 40", "83 3A 40"}));
    a->close();
    EXPECT_EQ(Sent().size(), 3);
}

// Escape in one window lets the keys go in every window, so a click on an
// older window's key afterwards holds it again.
TEST_F(Analyser, EscapeInOneWindowLetsTheKeysGoInEveryWindow)
{
    OpenWindow();
    TFormAnalyse *older = a;
    ClickKeys({13}, older);
    TFormAnalyse *newer = NewWindow();
    QTest::keyClick(newer, Qt::Key_Escape);
    ExpectEveryWindowShows({older, newer}, {});
    ClickKeys({13}, older);
    ExpectEveryWindowShows({older, newer}, {13});

    ClickKeys({17, 20}, newer);
    newer->BtnChord->click();
    EXPECT_EQ(newer->TntLabel1->text(), "CMajor");
    older->BtnChord->click();
    EXPECT_EQ(older->TntLabel1->text(), "CMajor");
}

// A new window opens where the user sees it beside the open ones: never
// over an open analysis window, but down and to the right of the one it
// would cover, and on the screen.
TEST_F(Analyser, EachNewWindowOpensOffsetFromTheOneUnderIt)
{
    OpenProgram(false);
    // Near the screen's top left, with room for a cascade of three.
    w->move(40, 40);
    w->show();
    QList<TFormAnalyse *> opened;
    for (int i = 0; i < 3; ++i) {
        w->mnuChordanalysis->trigger();
        opened << FormAnalyse;
    }
    const QRect screen = w->screen()->availableGeometry();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(screen.contains(opened[i]->frameGeometry())) << opened[i]->frameGeometry().x();
        if (i == 0)
            continue;
        const QPoint step = opened[i]->pos() - opened[i - 1]->pos();
        EXPECT_GE(step.x(), 16);
        EXPECT_GE(step.y(), 16);
        EXPECT_LE(step.manhattanLength(), 100);
    }

    // With the middle one closed, the next takes its place, clear of the
    // two still open.
    opened[1]->close();
    w->mnuChordanalysis->trigger();
    EXPECT_EQ(FormAnalyse->pos(), opened[1]->pos());

    // A cascade that would leave the screen starts again at its top, still
    // clear of every open window: this screen, 800 pixels wide, has room
    // for eight windows so.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "window " << i + 4);
        const QList<TFormAnalyse *> before = w->findChildren<TFormAnalyse *>();
        w->mnuChordanalysis->trigger();
        EXPECT_TRUE(screen.contains(FormAnalyse->geometry()));
        for (const TFormAnalyse *open : before) {
            if (!open->isVisible())
                continue;
            const QPoint apart = FormAnalyse->pos() - open->pos();
            EXPECT_TRUE(std::abs(apart.x()) >= 16 || std::abs(apart.y()) >= 16) << apart.x() << ", " << apart.y();
        }
    }
}

} // namespace
