/*
 * Tests the skin data component: its stored defaults, its published properties, how it reads and
 * writes the counted skin stream, the read-ahead of that stream, loading skin files, and cutting
 * menu glyphs. Small helpers build packages in memory: PackSkin archives an INI description with
 * BMP pictures, and Counted or SkinStreamOf put a count in front of it. Parameterised suites run
 * one table of good and damaged streams, and one of damaged skin files, through several paths.
 * Each check compares the skin in force, the stored package and the messages shown. FreshManager
 * fixtures start each test without a skin manager, so SkinManager can be checked for null or a new
 * instance.
 */
#include "skin/RadEzarArov.h"

#include "FrameSkin.h"
#include "SkinTestSupport.h"
#include "SkinWindows.h"
#include "platform/EarlyWork.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManage.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace skin;
using namespace skintest;

namespace {

using SkinData = FreshManager;

// Encodes the image as BMP into memory, so pictures can go into a package without touching the
// disk.
QByteArray Bmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A package with a description and one picture, named as given.
QByteArray PackageWithMenu(const QByteArray &name)
{
    // Width and height are odd on purpose: tests check for exactly 12 by 6 to prove this picture,
    // and not some other one, was loaded.
    QImage menu(12, 6, QImage::Format_RGB32);
    menu.fill(qRgb(40, 80, 120));
    // The description names the picture as pictures\Menu.bmp, but the package stores menu.bmp; the
    // tests still expect the 12 by 6 image, so the lookup must find the picture despite the folder
    // and the case.
    return PackSkin({{"Skin.INI", "; ours\r\n[TitlebarSkin]\r\nSkinName=" + name +
                                      "\r\n[MenuBackground]\r\nImage=pictures\\Menu.bmp\r\nLeftWidth=2\r\n"},
                     {"menu.bmp", Bmp(menu)}});
}

// Puts a 4-byte little-endian count before the bytes, whatever they hold, so streams whose count
// lies can be built; Counted(5, x) gives 05 00 00 00 followed by x.
QByteArray Counted(qint32 count, const QByteArray &bytes)
{
    QByteArray stream(4, '\0');
    qToLittleEndian(count, stream.data());
    return stream + bytes;
}

TEST_F(SkinData, StartsWithTheStoredDefaults)
{
    TSkinData d;
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.DisableTag, 99);
    EXPECT_EQ(d.SkinFormtype, TSkinData::sfMainform);
    EXPECT_TRUE(d.MenuUpdate);
    EXPECT_FALSE(d.MenuMerge);
    EXPECT_TRUE(d.SkinFile().isEmpty());
    EXPECT_FALSE(d.SkinReady());
    EXPECT_TRUE(d.Loading());
    // Every kind from xcMainMenu to xcFastReport is checked one by one; only xcMenuItem and
    // xcFastReport start switched off.
    for (int t = xcMainMenu; t <= xcFastReport; ++t)
        EXPECT_EQ(d.SkinControls.contains(TSkinControlType(t)), t != xcMenuItem && t != xcFastReport) << t;
    // Compares the raw bits as well, so a bit set outside the kinds looped over above would also
    // fail.
    EXPECT_EQ(d.SkinControls.bits(), 0x7FFFBu);
    // The three lines that stand twice stay twice.
    const QStringList table = d.Skin3rd();
    // 98 lines with 95 distinct means exactly three repeats: TWWDBCombobox, TDBCheckboxEh and
    // TLMDFontSizeCombobox each stand twice.
    EXPECT_EQ(table.size(), 98);
    EXPECT_EQ(QSet<QString>(table.begin(), table.end()).size(), 95);
    EXPECT_EQ(table.first(), "TComboboxex=combobox");
    EXPECT_EQ(table.last(), "TOVCDBNUMERICFIELD=Edit");
    const qsizetype group = table.indexOf("TDBLookupCombobox=Combobox");
    EXPECT_EQ(table.mid(group, 5),
              (QStringList{"TDBLookupCombobox=Combobox", "TWWDBCombobox=Combobox", "TWWDBLookupCombo=Combobox",
                           "TWWDBCombobox=Combobox", "TWWKeyCombo=Combobox"}));
    EXPECT_EQ(table.count("TDBCheckboxEh=Checkbox"), 2);
    EXPECT_EQ(table.count("TLMDFontSizeCombobox=combobox"), 2);
    // The elements that live as long as the component exist from the start.
    ASSERT_TRUE(d.Skin.ButtonData && d.Skin.TitleData && d.Skin.LeftBorder && d.Skin.BottomBorder);
    EXPECT_EQ(d.Skin.ButtonData->Name, "Buttons");
    EXPECT_EQ(d.Skin.TitleData->Name, "Title");
}

TEST_F(SkinData, PublishesItsPropertiesByName)
{
    TSkinData d;
    d.Store = PackageWithMenu("Ours");
    // Read-only texts ignore what is written.
    EXPECT_TRUE(d.setProperty("SkinStore", "(Good)"));
    EXPECT_EQ(d.property("SkinStore").toString(), "(none)");
    EXPECT_TRUE(d.setProperty("Version", "9"));
    EXPECT_EQ(d.property("Version").toString(), "2.74.12.06");
    d.setProperty("DisableTag", 12);
    EXPECT_EQ(d.DisableTag, 12);
    SetEnumProperty(&d, "SkinFormtype", "sfDialog");
    EXPECT_EQ(d.SkinFormtype, TSkinData::sfDialog);
    // An enum name that the type lacks throws, rather than leaving the old value or setting zero.
    EXPECT_THROW(SetEnumProperty(&d, "SkinFormtype", "sfEverything"), EPropertyError);
    d.setProperty("Skin3rd", QStringList{"TMine=button"});
    EXPECT_EQ(d.Skin3rd(), QStringList{"TMine=button"});
}

// One stream case: whether the stream must end with a stored package, and whether exactly one
// message must be shown.
struct StreamCase {
    const char *name;
    QByteArray stream;
    bool stored;
    bool reported; // a damaged stream is reported
};

// Lets gtest print a case by its name instead of dumping the raw stream bytes.
void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class SkinStream : public FreshManager, public testing::WithParamInterface<StreamCase> {};

TEST_P(SkinStream, LoadsOnlyACompleteCountedPackage)
{
    const StreamCase &c = GetParam();
    test::ShownMessages shown;
    TTestForm form;
    // The form becomes the parent and owns the component, so it is not deleted here.
    auto *d = new TSkinData(&form);
    // Active in the stored definition: Loaded takes it back when the skin is not ready.
    d->SetActive(true);
    // Read before Loaded, as when the component comes from its stored definition.
    d->ReadSkinStream(c.stream);
    EXPECT_EQ(d->Store.isEmpty(), !c.stored);
    EXPECT_EQ(d->SkinReady(), c.stored);
    d->Loaded();
    EXPECT_EQ(d->Active(), c.stored);
    // Skinning is switched on only when a complete package was stored.
    EXPECT_EQ(SkinManager->SkinningOn, c.stored);
    EXPECT_EQ(shown.messages.size(), c.reported ? 1 : 0) << shown.messages.join('\n').toStdString();
    if (c.stored) {
        EXPECT_EQ(d->Skin.SkinName, "Ours");
        ASSERT_TRUE(d->Skin.MenuBackground);
        EXPECT_EQ(d->Skin.MenuBackground->Image.size(), QSize(12, 6));
        // Writing back gives the same counted stream as the stored package, with any trailing
        // bytes dropped: FollowedByMore writes back only the counted part.
        EXPECT_EQ(d->WriteSkinStream(), SkinStreamOf(d->Store));
    } else {
        // With nothing stored, the stream written is just a count of zero.
        EXPECT_EQ(d->WriteSkinStream(), QByteArray(4, '\0'));
    }
}

TEST_P(SkinStream, OneThatCannotBeReadKeepsTheSkinInForceWhole)
{
    const StreamCase &c = GetParam();
    TSkinData d;
    // Starts with a good skin, so it can be seen whether a second, bad stream disturbs it.
    d.ReadSkinStream(SkinStreamOf(PackageWithMenu("Before")));
    ASSERT_TRUE(d.SkinReady());
    const QByteArray before = d.Store;
    test::ShownMessages shown;
    d.ReadSkinStream(c.stream);
    EXPECT_TRUE(d.SkinReady());
    // Good streams replace the skin; since both packages carry the same 12 by 6 menu picture, only
    // the name tells which one is in force.
    EXPECT_EQ(d.Skin.SkinName, c.stored ? "Ours" : "Before");
    ASSERT_TRUE(d.Skin.MenuBackground);
    EXPECT_EQ(d.Skin.MenuBackground->Image.size(), QSize(12, 6));
    if (!c.stored) {
        EXPECT_EQ(d.Store, before);
    }
    EXPECT_EQ(shown.messages.size(), c.reported ? 1 : 0) << shown.messages.join('\n').toStdString();
}

// What the main window's component ends with, and what it says.
struct TMade {
    // Everything a case compares, gathered so the three ways of reading can be set side by side.
    bool ready;
    QByteArray store;
    QString skinName;
    QSize menuBackground;
    QStringList messages;
    bool ahead;
};

// Who reads the stream: the component alone, a worker thread before the component exists, or the
// ahead call run on this thread first.
enum class TRead { ByTheComponent, AheadOnAThread, AheadButTakenFirst };

TMade MadeFrom(const QByteArray &stream, TRead read)
{
    // Catches messages from the thread and from the component alike, so they can be compared
    // across read modes.
    test::ShownMessages shown;
    if (read == TRead::AheadOnAThread) {
        platform::TEarlyThreads threads;
        threads.Start({ReadSkinStreamAhead(stream)}, "begins", "ends");
        // Joined before the component is made, so the read-ahead result is ready when the
        // component looks for it.
        threads.Join();
        EXPECT_TRUE(shown.messages.isEmpty()) << "the thread shows nothing";
    } else if (read == TRead::AheadButTakenFirst) {
        // No thread got round to it: the component reads it itself.
        ReadSkinStreamAhead(stream);
    }
    TTestForm form;
    // Made with an empty glyph strip; only the skin stream matters here.
    const TSkinData *d = CreateMainSkinData(&form, stream, QImage());
    return {d->SkinReady(),   d->Store,
            d->Skin.SkinName, d->Skin.MenuBackground ? d->Skin.MenuBackground->Image.size() : QSize(),
            shown.messages,   d->LoadTimes.Ahead};
}

// Read ahead, the stream gives the component the very skin it would have
// read, or the very message it would have shown, and it is built before
// Loaded runs.
TEST_P(SkinStream, ReadAheadEndsAsReadByTheComponent)
{
    const StreamCase &c = GetParam();
    const TMade own = MadeFrom(c.stream, TRead::ByTheComponent);
    EXPECT_FALSE(own.ahead);
    for (TRead read : {TRead::AheadOnAThread, TRead::AheadButTakenFirst}) {
        const TMade made = MadeFrom(c.stream, read);
        EXPECT_EQ(made.ready, own.ready);
        EXPECT_EQ(made.store, own.store);
        EXPECT_EQ(made.skinName, own.skinName);
        EXPECT_EQ(made.menuBackground, own.menuBackground);
        EXPECT_EQ(made.messages, own.messages);
        // A stream whose count is wrong holds no package to read ahead.
        const bool counted = c.stored || c.name == std::string("ForeignPackage");
        EXPECT_EQ(made.ahead, counted);
    }
}

// Built once and shared by all stream cases, so each case wraps exactly the same package bytes.
const QByteArray Package = PackageWithMenu("Ours");

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinStream,
    testing::Values(StreamCase{"Complete", SkinStreamOf(Package), true, false},
                    StreamCase{"FollowedByMore", SkinStreamOf(Package) + "more", true, false},
                    StreamCase{"CountZero", Counted(0, Package), false, false},
                    StreamCase{"CountNegative", Counted(-5, Package), false, true},
                    StreamCase{"CountPastTheEnd", Counted(qint32(Package.size() + 1), Package), false, true},
                    StreamCase{"CountFarPastTheEnd", Counted(0x7FFFFFFF, Package), false, true},
                    StreamCase{"CountOfTheLeastNumber", Counted(qint32(0x80000000u), Package), false, true},
                    StreamCase{"NoCountAtAll", QByteArray("\x01\x00", 2), false, true},
                    StreamCase{"Empty", QByteArray(), false, true},
                    StreamCase{"ForeignPackage", SkinStreamOf(PackArchive(BuildArchive("a.ini\r\n", {"x"}, 19999))),
                               false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinData, TakesOnlyTheReadAheadOfItsOwnPackage)
{
    // The read-ahead is taken only by a component whose stream holds the same package; "Other"
    // differs only in the skin name.
    ReadSkinStreamAhead(SkinStreamOf(PackageWithMenu("Ahead")));
    TTestForm form;
    const TSkinData *other = CreateMainSkinData(&form, SkinStreamOf(PackageWithMenu("Other")), QImage());
    EXPECT_FALSE(other->LoadTimes.Ahead);
    EXPECT_EQ(other->Skin.SkinName, "Other");
    const TSkinData *own = CreateMainSkinData(&form, SkinStreamOf(PackageWithMenu("Ahead")), QImage());
    EXPECT_TRUE(own->LoadTimes.Ahead);
    EXPECT_EQ(own->Skin.SkinName, "Ahead");
    // Taken once: the next component reads its own.
    const TSkinData *again = CreateMainSkinData(&form, SkinStreamOf(PackageWithMenu("Ahead")), QImage());
    EXPECT_FALSE(again->LoadTimes.Ahead);
    EXPECT_EQ(again->Skin.SkinName, "Ahead");
}

// A package with side borders, buttons and a title of the given width.
QByteArray PackageWithFrame(int width)
{
    QImage picture(width, 6, QImage::Format_RGB32);
    // The red value is the width, so pictures of different widths differ in their pixels as well
    // as their size.
    picture.fill(qRgb(width, 0, 0));
    // One picture serves the top border, the title background and the buttons, so the width can be
    // checked on each of them.
    return PackSkin({{"Skin.ini", "[Personality]\r\nTop=top.bmp\r\nTopFrame=2\r\nTextBack=top.bmp\r\nTextShift=" +
                                      QByteArray::number(width) + "\r\n[Buttons]\r\nBitmap=top.bmp\r\n"},
                     {"top.bmp", Bmp(picture)}});
}

// Windows hold on to the side borders, the buttons and the title while a
// skin is replaced: a new skin refills them.
TEST_F(SkinData, ANewSkinRefillsTheElementsThatLastAsLongAsTheComponent)
{
    TSkinData d;
    d.ReadSkinStream(SkinStreamOf(PackageWithFrame(10)));
    const TDataSkinBorder *top = d.Skin.TopBorder.get();
    const TDataSkinButton *buttons = d.Skin.ButtonData.get();
    const TDataSkinTitle *title = d.Skin.TitleData.get();
    const TDataSkinBorder *left = d.Skin.LeftBorder.get();
    // Changing Store alone does not reload; LoadSkin has to be called.
    d.Store = PackageWithFrame(20);
    ASSERT_TRUE(d.LoadSkin());
    // The pointers stay the same while the contents change: the elements are refilled in place,
    // not replaced.
    EXPECT_EQ(d.Skin.TopBorder.get(), top);
    EXPECT_EQ(d.Skin.ButtonData.get(), buttons);
    EXPECT_EQ(d.Skin.TitleData.get(), title);
    EXPECT_EQ(d.Skin.LeftBorder.get(), left);
    EXPECT_EQ(top->Image.width(), 20);
    EXPECT_EQ(top->FrameCount, 2);
    EXPECT_EQ(top->Name, "Top");
    EXPECT_EQ(buttons->Image.width(), 20);
    EXPECT_EQ(title->TextShift(), 20);
    EXPECT_EQ(title->Name, "Title");
}

TEST_F(SkinData, LoadedAdjustsTheMenuKinds)
{
    struct Case {
        QList<TSkinControlType> given;
        QList<TSkinControlType> kept;
    };
    // Traced cases: the system menu is dropped when there is no main menu, and menu items are
    // dropped when the main menu is present; a set with neither is left as it is.
    const Case cases[] = {
        {{xcSystemMenu, xcMenuItem, xcButton}, {xcMenuItem, xcButton}},
        {{xcMainMenu, xcSystemMenu, xcMenuItem}, {xcMainMenu, xcSystemMenu}},
        {{xcMainMenu}, {xcMainMenu}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        TSkinData d;
        // Cleared first, because the defaults switch most kinds on.
        d.SkinControls = TSkinControls();
        for (TSkinControlType t : c.given)
            d.SkinControls.insert(t);
        d.Loaded();
        TSkinControls kept;
        for (TSkinControlType t : c.kept)
            kept.insert(t);
        EXPECT_EQ(d.SkinControls.bits(), kept.bits()) << c.given.size();
    }
}

TEST_F(SkinData, AcceptsFormsByClassName)
{
    struct Case {
        const char *className;
        bool fastReport;
        bool accepted;
    };
    // The class name is matched case-sensitively: SysMonthCal32 is refused but its lower-case form
    // is accepted. TfrPreviewForm is refused only when xcFastReport is on.
    const Case cases[] = {{"TFormMain", false, true},      {"SysMonthCal32", false, false},
                          {"sysmonthcal32", false, true},  {"TfrPreviewForm", false, true},
                          {"TfrPreviewForm", true, false}, {"TFrmMidiSetup", true, true}};
    for (const Case &c : cases) {
        TSkinData d;
        if (c.fastReport)
            d.SkinControls.insert(xcFastReport);
        EXPECT_EQ(d.AcceptForm(c.className), c.accepted) << c.className << " " << c.fastReport;
    }
    TSkinData d;
    // A handler decides on its own, overriding both the default acceptance and the default
    // refusal.
    d.OnFormSkin = [](TSkinData *, const QString &name, bool &doSkin) { doSkin = name == "SysMonthCal32"; };
    EXPECT_TRUE(d.AcceptForm("SysMonthCal32"));
    EXPECT_FALSE(d.AcceptForm("TFormMain"));
}

TEST_F(SkinData, ASkinFileIsLoadedAndAppliedAgain250MillisecondsLater)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("other.skn");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(PackageWithMenu("Other"));
    }
    TTestForm form;
    // A stored, active main-window component, shown so that a skinner exists before the file
    // changes.
    TSkinData *d = StoredComponent(&form, TSkinData::sfMainform, true);
    TSkinManage &manager = Manager();
    ASSERT_TRUE(ShowActive(&form));
    ASSERT_NE(manager.FindSkinner(&form), nullptr);
    int changes = 0;
    d->OnSkinChanged = [&](TSkinData *) { ++changes; };

    d->SetSkinFile(file);
    EXPECT_EQ(d->SkinFile(), file);
    // The file is read and the skin replaced at once; only applying it to windows is delayed.
    EXPECT_TRUE(d->SkinReady());
    EXPECT_EQ(d->Skin.SkinName, "Other");
    ASSERT_TRUE(d->Skin.MenuBackground);
    EXPECT_EQ(d->Skin.MenuBackground->LeftWidth, 2);
    // The manager queues a reload for this component, and OnSkinChanged does not fire until the
    // timer runs it.
    EXPECT_EQ(manager.PendingSkinData, d);
    EXPECT_EQ(manager.PendingAction, saReload);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(WaitFor([&] { return changes == 1; }));
    EXPECT_NE(manager.FindSkinner(&form), nullptr);
}

struct SkinFileCase {
    const char *name;
    // A null array means no file is written at all; an empty but non-null one writes an empty
    // file.
    QByteArray bytes; // none: no such file
};

void PrintTo(const SkinFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadSkinFile : public FreshManager, public testing::WithParamInterface<SkinFileCase> {};

TEST_P(BadSkinFile, IsReportedAndTheWindowsKeepTheSkinInForceWithTheirCaptionButtons)
{
    const SkinFileCase &c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("damaged.skn");
    // isNull, not isEmpty, keeps the Missing and Empty cases apart.
    if (!c.bytes.isNull()) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
    }
    TTestForm form;
    TSkinData *d = StoredComponent(&form, TSkinData::sfMainform, true, FramePackage());
    TSkinManage &manager = Manager();
    ASSERT_TRUE(ShowActive(&form));
    TRuzOzodOvez *skinner = manager.FindSkinner(&form);
    ASSERT_NE(skinner, nullptr);
    // Waits for the first layout, so the caption buttons exist before they are counted.
    ASSERT_TRUE(WaitFor([&] { return skinner->FirstLayoutSeen == 1; }));
    const size_t buttons = skinner->SysButtons.size();
    ASSERT_GT(buttons, 0u);
    const QByteArray store = d->Store;

    test::ShownMessages shown;
    d->SetSkinFile(file);
    EXPECT_EQ(shown.messages.size(), 1) << shown.messages.join('\n').toStdString();
    EXPECT_TRUE(d->SkinReady());
    EXPECT_EQ(d->Skin.SkinName, "Frame test");
    EXPECT_EQ(d->Store, store);
    // Nothing is applied again: the windows keep their frames.
    EXPECT_FALSE(manager.Timer->isActive());
    QTest::qWait(2 * TSkinManage::ActionDelayMs);
    EXPECT_EQ(manager.FindSkinner(&form), skinner);
    EXPECT_EQ(skinner->SysButtons.size(), buttons);

    // A new window is still skinned with it.
    TTestForm other;
    ASSERT_TRUE(ShowActive(&other));
    EXPECT_NE(manager.FindSkinner(&other), nullptr);
}

// A skin file whose picture hardly compresses, so that a cut at a share of
// the file lands at about that share of the archive it holds.
QByteArray NoisySkinFile()
{
    // Each pixel takes bits from a linear congruential sequence, so the BMP barely compresses.
    // With a fixed seed, every call returns the same bytes, which the CutInItsPicture case depends
    // on because it calls this twice.
    QImage menu(60, 40, QImage::Format_RGB32);
    uint32_t seed = 5;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            menu.setPixel(x, y, seed >> 8);
        }
    return PackSkin({{"other.ini", "[TitlebarSkin]\r\nSkinName=Other\r\n[MenuBackground]\r\nImage=menu.bmp\r\n"},
                     {"menu.bmp", Bmp(menu)}});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSkinFile,
    testing::Values(SkinFileCase{"Missing", QByteArray()}, SkinFileCase{"Empty", QByteArray("")},
                    SkinFileCase{"Foreign", PackArchive(BuildArchive("a.ini\r\n", {"x"}, 19999))},
                    SkinFileCase{"CutShort", PackageWithMenu("Other").left(6)},
                    SkinFileCase{"CutInItsLength", NoisySkinFile().left(3)},
                    SkinFileCase{"CutInItsNames", NoisySkinFile().left(30)},
                    SkinFileCase{"CutInItsDescription", NoisySkinFile().left(120)},
                    SkinFileCase{"CutInItsPicture", NoisySkinFile().left(NoisySkinFile().size() / 2)},
                    SkinFileCase{"CutByItsLastByte", NoisySkinFile().chopped(1)},
                    SkinFileCase{"LyingLength",
                                 QByteArray("\xFF\xFF\xFF\x7F", 4) + PackageWithMenu("Other").mid(4)},
                    SkinFileCase{"PicturesTooLargeTogether", test::HugePicturePackage()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkinData, AnEmptySkinFileNameKeepsTheSkinInForceWithoutAWord)
{
    test::ShownMessages shown;
    TSkinData d;
    d.ReadSkinStream(SkinStreamOf(PackageWithMenu("Ours")));
    // An empty name is neither read nor reported; the skin already loaded stays.
    d.SetSkinFile(QString());
    EXPECT_TRUE(d.SkinReady());
    EXPECT_TRUE(shown.messages.isEmpty());
}

TEST_F(SkinData, MenuGlyphsAreCutFromTheirStripWithWhiteLeftOut)
{
    struct Case {
        int width;
        int glyphs;
    };
    // The strip is cut into 16-pixel squares by its width: 64 gives 4 and 40 gives 2, with the
    // last 8 columns dropped; 15 and 0 give none.
    for (const Case &c : {Case{64, 4}, Case{40, 2}, Case{15, 0}, Case{0, 0}}) {
        QImage strip(c.width, 16, QImage::Format_RGB32);
        strip.fill(Qt::white);
        for (int g = 0; g < c.width / 16; ++g)
            strip.setPixel(g * 16 + 3, 5, qRgb(g, 0, 0));
        TSkinData d;
        d.SetMenuGlyphs(strip);
        ASSERT_EQ(d.MenuGlyphs.size(), c.glyphs) << c.width;
        for (int g = 0; g < c.glyphs; ++g) {
            const QImage &glyph = d.MenuGlyphs[g];
            EXPECT_EQ(glyph.size(), QSize(16, 16));
            EXPECT_EQ(glyph.pixel(3, 5), qRgb(g, 0, 0));
            // The white around the mark becomes fully transparent.
            EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);
        }
    }
}

TEST_F(SkinData, TheMainWindowsComponentIsMadeAsItsDefinitionHoldsIt)
{
    TTestForm form;
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(Qt::black);
    TSkinData *d = CreateMainSkinData(&form, SkinStreamOf(PackageWithMenu("Ours")), strip);
    EXPECT_EQ(d->objectName(), "SkinData1");
    EXPECT_EQ(d->parent(), &form);
    // Not active, and skinning stays off, even though the skin is ready.
    EXPECT_FALSE(d->Active());
    EXPECT_FALSE(d->Loading());
    EXPECT_EQ(d->DisableTag, 99);
    EXPECT_EQ(d->SkinFormtype, TSkinData::sfMainform);
    EXPECT_TRUE(d->SkinReady());
    EXPECT_EQ(d->Skin.SkinName, "Ours");
    EXPECT_EQ(d->MenuGlyphs.size(), 4);
    ASSERT_NE(SkinManager, nullptr);
    EXPECT_TRUE(SkinManager->HookInstalled());
    EXPECT_EQ(SkinManager->MainSkinData, d);
    EXPECT_FALSE(SkinManager->SkinningOn);
    const TSkinLoadTimes &t = d->LoadTimes;
    EXPECT_GT(t.Decode, 0);
    // Total component time covers at least decoding, parsing and building the elements.
    EXPECT_GE(t.Component, t.Decode + t.Parse + t.Elements);
}

TEST_F(SkinData, ReloadingBeforeLoadedDoesNothing)
{
    TSkinData d;
    // Reload while still loading creates no manager.
    d.Reload();
    EXPECT_EQ(SkinManager, nullptr);
}

} // namespace
