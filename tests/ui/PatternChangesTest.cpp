// The pattern editor keeps what the user made: it knows whether its grid,
// markers or tempo differ from the file last opened or saved, asks before
// opening another file over such changes, shows an opened file exactly as
// it is, and proposes the file's own comment when it is saved again. The
// question and the comment box are the real ones, answered with the mouse
// and the keys.
#include "ModalAnswers.h"
#include "PatternFixture.h"

#include "ui/ImgButton.h"

#include <QLocale>

namespace {

using PatternChanges = PatternTest;
using TAnswers = QList<TModalAnswers::TAnswer>;

// Another pattern: C on beat 1 of measure 3, G7 on beat 2 of measure 4, its
// end marker on beat 4 of measure 2, at 90 beats a minute.
ui::TPatternFileContents Other()
{
    return {QStringLiteral("Other"), 0, false, 4, 1, 90, {{1, 3, {1, 1, 0}}, {2, 4, {8, 7, 0}}}};
}

TEST_F(PatternChanges, OpeningOverAnEditedGridAsksFirstAndOnlyACancelKeepsTheGridAsItWas)
{
    const struct Case {
        const char *what;
        int language;
        TAnswers answers; // to the question, then to the comment box when the user saves
        std::deque<QString> files;
        QStringList dialogs; // the file dialogs shown
        bool opened;
        bool savedFirst;
    } cases[] = {
        {"cancel", 1, {TModalAnswers::Click("Cancel")}, {}, {}, false, false},
        {"Escape", 1, {TModalAnswers::Key(Qt::Key_Escape)}, {}, {}, false, false},
        {"annuler", 2, {TModalAnswers::Click("Annuler")}, {}, {}, false, false},
        {"save, its file dialog cancelled",
         1,
         {TModalAnswers::Click("Save"), TModalAnswers::Key(Qt::Key_Return)},
         {QString()},
         {"save"},
         false,
         false},
        {"save",
         1,
         {TModalAnswers::Click("Save"), TModalAnswers::Type("Mine")},
         {"mine.hnv", "other.hnv"},
         {"save", "open"},
         true,
         true},
        {"Return saves",
         2,
         {TModalAnswers::Key(Qt::Key_Return), TModalAnswers::Type("Mine")},
         {"mine.hnv", "other.hnv"},
         {"save", "open"},
         true,
         true},
        {"don't save", 1, {TModalAnswers::Click("Don't save")}, {"other.hnv"}, {"open"}, true, false},
    };
    ui::SetSaveChangesPresenter({});
    TFrmPattern::SetInputPresenter({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Store("Language", c.language);
        OpenEditor();
        ActivateEditor();
        Write(File("other.hnv"), ui::WritePatternFile(Other()));
        QFile::remove(File("mine.hnv"));
        EnterChord(2, 0, 10, 20); // Am7 on beat 2 of measure 1
        ClickCell(3, 6);
        QTest::keyClick(p->Grille, Qt::Key_L, Qt::ControlModifier); // the loop marker
        const QByteArray mine = ui::WritePatternFile(p->Contents());
        ui::TPatternFileContents saved = p->Contents();
        saved.Comment = QStringLiteral("Mine");
        fileDialogs.clear();
        messages.clear();
        chosenFiles.clear();
        for (const QString &file : c.files)
            chosenFiles.push_back(File(file));

        TModalAnswers answers(c.answers);
        Click(p->BtnOpen);
        EXPECT_TRUE(answers.Done());

        ASSERT_FALSE(answers.seen.isEmpty());
        EXPECT_EQ(answers.seen[0], QString::fromUtf8(c.language == 1 ? EnglishQuestion : FrenchQuestion));
        EXPECT_EQ(fileDialogs, c.dialogs);
        if (c.savedFirst) {
            EXPECT_TRUE(answers.seen.value(1).section(u'|', 1).startsWith(c.language == 1 ? "Pattern created on "
                                                                                          : "Grille crée le "))
                << "a new pattern's comment, as the save button asks for it";
            EXPECT_EQ(Read(File("mine.hnv")), ui::WritePatternFile(saved)) << "the edited pattern, as it was";
        } else {
            EXPECT_FALSE(QFile::exists(File("mine.hnv")));
        }
        if (c.opened) {
            EXPECT_EQ(p->windowTitle(), "other.hnv");
            EXPECT_EQ(Texts(0, 3), QStringList({"|||", "|||", "C|||", "|G7||"}));
            EXPECT_EQ(Data(2, 0), ui::TPatternCell{}) << "the old pattern's chord is gone";
            EXPECT_EQ(std::pair(EndMarkerCol, EndMarkerRow), std::pair(4, 1));
            EXPECT_EQ(LoopMarkerCol, -1);
            EXPECT_EQ(p->BeatsPerMinute(), 90);
            EXPECT_FALSE(p->Modified());
        } else {
            EXPECT_EQ(p->windowTitle(), c.language == 1 ? "Chords pattern" : "Grille d'accords");
            ui::TPatternFileContents now = p->Contents();
            now.Comment.clear(); // a comment written for a save that did not happen
            EXPECT_EQ(ui::WritePatternFile(now), mine) << "the grid as it was";
            EXPECT_EQ(p->CellText(2, 0), "Am7");
            EXPECT_EQ(std::pair(LoopMarkerCol, LoopMarkerRow), std::pair(3, 6));
            EXPECT_EQ(p->Modified(), !c.savedFirst);
        }
        CloseEditor();
        w.reset();
    }
}

// The file shows as it is, whatever the editor held before: a save then
// writes that file again, not a mixture of two patterns.
TEST_F(PatternChanges, AFileOpensAsExactlyItsOwnPatternOverAnother)
{
    OpenEditor();
    ui::TPatternFileContents first{QStringLiteral("First"), 0, true, 2, 0, 150, {}};
    for (int measure = 1; measure <= 30; ++measure)
        first.Cells.push_back({1 + measure % 4, measure, {1 + measure % 12, 1 + measure % 60, measure % 3 - 1}});
    Write(File("first.hnv"), ui::WritePatternFile(first));
    const QByteArray other = ui::WritePatternFile(Other());
    Write(File("other.hnv"), other);

    chosenFiles = {File("first.hnv"), File("other.hnv")};
    Click(p->BtnOpen);
    EXPECT_EQ(p->RowCount(), 30);
    EXPECT_FALSE(p->Modified());
    Click(p->BtnOpen);
    EXPECT_TRUE(saveQuestions.isEmpty()) << "nothing was changed";
    EXPECT_EQ(p->RowCount(), 20);
    for (int row = 0; row < p->RowCount(); ++row)
        for (int col = 1; col <= 4; ++col) {
            const bool named = (col == 1 && row == 2) || (col == 2 && row == 3);
            EXPECT_EQ(p->CellText(col, row).isEmpty(), !named) << col << "," << row;
            EXPECT_EQ(Data(col, row) == ui::TPatternCell{}, !named) << col << "," << row;
        }

    inputAnswer = QStringLiteral("Other");
    chosenFiles = {File("again.hnv")};
    Click(p->BtnSave);
    EXPECT_EQ(Read(File("again.hnv")), other);
}

// What counts is what a file would hold: an edit undone by hand is no
// change, nor is a measure that holds nothing after the last one.
TEST_F(PatternChanges, OnlyADifferenceFromTheFileIsAChange)
{
    OpenEditor();
    ActivateEditor();
    EXPECT_FALSE(p->Modified()) << "a new pattern";

    EnterChord(1, 0, 1, 1);
    EXPECT_TRUE(p->Modified());
    ClickCell(1, 0);
    p->Clear1->trigger();
    EXPECT_FALSE(p->Modified()) << "the chord entered and cleared again";

    p->UpDown1->Step(1);
    EXPECT_TRUE(p->Modified());
    QTest::keyClick(p->UpDown1, Qt::Key_Down);
    EXPECT_FALSE(p->Modified()) << "the tempo back where it was";

    ClickCell(2, 19);
    p->Insertmeasureafter->trigger();
    EXPECT_EQ(p->RowCount(), 21);
    EXPECT_FALSE(p->Modified()) << "an empty measure at the end";

    EnterChord(3, 4, 3, 14);
    ASSERT_TRUE(p->SaveToFile(File("saved.hnv")));
    EXPECT_FALSE(p->Modified()) << "just saved";
    ClickCell(1, 2);
    p->Insertmeasurebefore->trigger();
    EXPECT_TRUE(p->Modified()) << "the chord is a measure later";
    QTest::keyClick(p->Grille, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(p->Modified()) << "and back";

    ClickCell(4, 7);
    QTest::keyClick(p->Grille, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(p->Modified()) << "an end marker set";
    QTest::keyClick(p->Grille, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(p->Modified()) << "a loop marker set";

    // A file whose tempo the control cannot show opens unchanged all the same.
    Write(File("fast.hnv"), ui::WritePatternFile({QString(), 0, false, 5, 20, 500, {{1, 1, {1, 1, 0}}}}));
    saveAnswer = ui::TSaveChoice::Discard;
    chosenFiles = {File("fast.hnv")};
    Click(p->BtnOpen);
    EXPECT_EQ(saveQuestions.size(), 1);
    EXPECT_EQ(p->BeatsPerMinute(), 200);
    EXPECT_FALSE(p->Modified());
}

TEST_F(PatternChanges, TheCommentBoxProposesTheCommentOfTheFileLastOpenedOrSaved)
{
    TFrmPattern::SetInputPresenter({});
    TFrmPattern::SetClockForTest([] { return QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9)); });
    const QString date = QLocale::system().toString(QDate(2026, 12, 10), QLocale::ShortFormat);
    OpenEditor();
    EnterChord(1, 0, 1, 1);
    const auto save = [&](const QString &file, TModalAnswers::TAnswer answer) {
        chosenFiles = {file.isEmpty() ? QString() : File(file)};
        TModalAnswers answers({std::move(answer)});
        Click(p->BtnSave);
        EXPECT_TRUE(answers.Done());
        return answers.seen.value(0).section(u'|', 1);
    };

    EXPECT_TRUE(save("a.hnv", TModalAnswers::Type("Take 1")).startsWith("Pattern created on " + date + " "))
        << "a new pattern";
    EXPECT_EQ(save("b.hnv", TModalAnswers::Key(Qt::Key_Escape)), "Take 1") << "the comment of the file saved";
    EXPECT_EQ(Read(File("b.hnv")), Read(File("a.hnv"))) << "the box cancelled keeps what it proposed";

    Write(File("c.hnv"), ui::WritePatternFile(Other()));
    chosenFiles = {File("c.hnv")};
    Click(p->BtnOpen);
    EXPECT_EQ(save("d.hnv", TModalAnswers::Key(Qt::Key_Return)), "Other") << "the comment of the file opened";
    EXPECT_EQ(Read(File("d.hnv")), Read(File("c.hnv")));

    // A comment written for a save that did not happen belongs to no file.
    EXPECT_EQ(save(QString(), TModalAnswers::Type("Never written")), "Other");
    EXPECT_EQ(save("e.hnv", TModalAnswers::Key(Qt::Key_Return)), "Other");
    EXPECT_EQ(p->Comment(), "Other");
}

} // namespace
