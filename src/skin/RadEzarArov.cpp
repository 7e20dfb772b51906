/*
 * Turns a stored skin stream into a loaded skin: the stream is a little-endian 32-bit byte count
 * followed by that many package bytes. ReadSkinPackage decodes a package, parses its description
 * and builds the skin elements, timing each stage into a TSkinRead. ReadSkinStreamAhead can start
 * that work early. When TSkinData later loads the same bytes, LoadPackage takes the finished read
 * instead of reading again. TSkinData then registers with the skin manager and drives activation
 * through delayed manager actions.
 */
#include "skin/RadEzarArov.h"

#include "platform/ErrorHandler.h"
#include "platform/RegularFile.h"
#include "skin/QuickIni.h"
#include "skin/SkinManage.h"
#include "skin/SkinReader.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <QImage>
#include <QWidget>
#include <QtEndian>

#include <optional>
#include <utility>

namespace skin {

namespace {

// Other libraries' control classes and the kind of skinner that serves each
// ("nil": not skinned). Three lines stand twice, as they always have.
const char *const Skin3rdTable[] = {
    "TComboboxex=combobox",
    "TRxSpeedButton=speedbutton",
    "TControlBar=Panel",
    "TTBDock=Panel",
    "TTBToolbar=Panel",
    "TAdvPageControl=nil",
    "TImageEnMView=scrollbar",
    "TImageEnView=scrollbar",
    "TAdvMemo=scrollbar",
    "TDBAdvMemo=scrollbar",
    "TRzButton=button",
    "TRzBitbtn=bitbtn",
    "TRzMenuButton=bitbtn",
    "TRzCheckGroup=CheckGroup",
    "TRzRadioGroup=Radiogroup",
    "TRzRadioButton=Radiobutton",
    "TRzCheckBox=Checkbox",
    "TRzButtonEdit=Edit",
    "TRzDBRadioGroup=Radiogroup",
    "TRzDBRadioButton=Radiobutton",
    "TRzDateTimeEdit=combobox",
    "TRzColorEdit=combobox",
    "TRzDateTimePicker=combobox",
    "TRzDBDateTimeEdit=combobox",
    "TRzDbColorEdit=combobox",
    "TRzDBDateTimePicker=combobox",
    "TLMDGroupBox=Groupbox",
    "TDBCheckboxEh=Checkbox",
    "TDBCheckboxEh=Checkbox",
    "TLMDCHECKBOX=Checkbox",
    "TLMDDBCHECKBOX=Checkbox",
    "TLMDRadiobutton=Radiobutton",
    "TLMDCalculator=panel",
    "TLMDGROUPBOX=Panel",
    "TLMDSIMPLEPANEL=Panel",
    "TLMDDBCalendar=Panel",
    "TLMDButtonPanel=Panel",
    "TLMDLMDCalculator=Panel",
    "TLMDHeaderPanel=Panel",
    "TLMDTechnicalLine=Panel",
    "TLMDLMDClock=Panel",
    "TLMDTrackbar=panel",
    "TLMDListCombobox=combobox",
    "TLMDCheckListCombobox=combobox",
    "TLMDHeaderListCombobox=combobox",
    "TLMDImageCombobox=combobox",
    "TLMDColorCombobox=combobox",
    "TLMDFontCombobox=combobox",
    "TLMDFontSizeCombobox=combobox",
    "TLMDFontSizeCombobox=combobox",
    "TLMDPrinterCombobox=combobox",
    "TLMDDriveCombobox=combobox",
    "TLMDCalculatorComboBox=combobox",
    "TLMDTrackBarComboBox=combobox",
    "TLMDCalendarComboBox=combobox",
    "TLMDTreeComboBox=combobox",
    "TLMDRADIOGROUP=radiogroup",
    "TLMDCheckGroup=CheckGroup",
    "TLMDDBRADIOGROUP=radiogroup",
    "TLMDDBCheckGroup=CheckGroup",
    "TLMDCalculatorEdit=edit",
    "TLMDEDIT=Edit",
    "TLMDMASKEDIT=Edit",
    "TLMDBROWSEEDIT=Edit",
    "TLMDEXTSPINEDIT=Edit",
    "TLMDCALENDAREDIT=Edit",
    "TLMDFILEOPENEDIT=Edit",
    "TLMDFILESAVEEDIT=Edit",
    "TLMDCOLOREDIT=Edit",
    "TLMDDBEDIT=Edit",
    "TLMDDBMASKEDIT=Edit",
    "TLMDDBEXTSPINEDIT=Edit",
    "TLMDDBSPINEDIT=Edit",
    "TLMDDBEDITDBLookup=Edit",
    "TLMDEDITDBLookup=Edit",
    "TDBLookupCombobox=Combobox",
    "TWWDBCombobox=Combobox",
    "TWWDBLookupCombo=Combobox",
    "TWWDBCombobox=Combobox",
    "TWWKeyCombo=Combobox",
    "TWWTempKeyCombo=combobox",
    "TWWDBDateTimePicker=Combobox",
    "TWWRADIOGROUP=radiogroup",
    "TWWDBEDIT=Edit",
    "TcxButton=bitbtn",
    "TcxDBCheckBox=checkbox",
    "TcxDBRadioGroup=radiogroup",
    "TcxRadioGroup=radiogroup",
    "TcxCheckBox=checkbox",
    "TOVCPICTUREFIELD=Edit",
    "TOVCDBPICTUREFIELD=Edit",
    "TOVCSLIDEREDIT=Edit",
    "TOVCDBSLIDEREDIT=Edit",
    "TOVCSIMPLEFIELD=Edit",
    "TOVCDBSIMPLEFIELD=Edit",
    "TO32DBFLEXEDIT=Edit",
    "TOVCNUMERICFIELD=Edit",
    "TOVCDBNUMERICFIELD=Edit",
};

// The package a stored stream holds: a count of 0 holds none; a count that
// does not fit the bytes leaves its fault.
std::optional<QByteArray> StoredPackage(const QByteArray &stream, QString &fault)
{
    if (stream.size() < 4) {
        fault = QStringLiteral("The stored skin is damaged: it is too short to hold its byte count.");
        return std::nullopt;
    }
    const qint32 count = qFromLittleEndian<qint32>(stream.constData());
    // A zero count returns no package and leaves fault untouched, which callers read as a stream
    // that stores no skin.
    if (count == 0)
        return std::nullopt;
    // Bytes past the count are ignored: a 10-byte stream with count 6 gives bytes 4 to 9, while
    // count 7 is a fault that names 7 claimed and 6 stored.
    if (count < 0 || count > stream.size() - 4) {
        fault = QStringLiteral("The stored skin is damaged: it claims %1 bytes, but %2 are stored.")
                    .arg(count)
                    .arg(stream.size() - 4);
        return std::nullopt;
    }
    return stream.mid(4, count);
}

// The read begun ahead, waiting for the component given its package. Set
// and taken on the thread that makes the windows; only the reading itself
// runs elsewhere.
struct TReadAhead {
    QByteArray Package;
    std::shared_ptr<platform::TMadeAhead<TSkinRead>> Read;
};
TReadAhead readAhead;

// The read begun ahead of this package, done (waiting for it if need be),
// or none.
std::shared_ptr<platform::TMadeAhead<TSkinRead>> TakeReadAhead(const QByteArray &package)
{
    // The package is compared byte for byte, so only a load of exactly the bytes read ahead uses
    // the read.
    if (!readAhead.Read || readAhead.Package != package)
        return nullptr;
    // Emptying the slot first means one read ahead serves at most one load.
    const TReadAhead taken = std::exchange(readAhead, {});
    QElapsedTimer clock;
    clock.start();
    TSkinRead &read = taken.Read->Take();
    read.Times.Ahead = true;
    // Waited holds only the time spent here for the read to finish, and Ahead marks that the other
    // times come from the early read.
    read.Times.Waited = clock.nsecsElapsed();
    // The holder is returned so the read it owns stays alive while LoadPackage takes the skin out
    // of it.
    return taken.Read;
}

} // namespace

void ReadSkinPackage(const QByteArray &package, TSkinRead &read)
{
    read.Package = package;
    read.Times = {};
    QElapsedTimer clock;
    clock.start();
    TSkinReader reader;
    read.Loaded = reader.ReadPackage(package);
    read.Fault = reader.Fault();
    read.Times.Decode = clock.nsecsElapsed();
    // Decode covers reading the whole package. On failure the reader's fault is kept and the later
    // stages do not run.
    if (!read.Loaded)
        return;
    clock.restart();
    QByteArray description;
    QString name;
    // The description is the first entry matching ".ini", parsed from an in-memory buffer.
    reader.ExtractFirstMatching(QStringLiteral(".ini"), description, name);
    QBuffer stream(&description);
    stream.open(QIODevice::ReadOnly);
    TQuickIni ini;
    ini.LoadFromStream(&stream);
    read.Times.Parse = clock.nsecsElapsed();
    clock.restart();
    // Building the elements gets its own chance to fail and report through read.Fault, leaving
    // Loaded false.
    read.Loaded = read.Skin.LoadSkinElements(ini, reader, &read.Fault);
    read.Times.Elements = clock.nsecsElapsed();
}

std::shared_ptr<platform::TEarlyWork> ReadSkinStreamAhead(const QByteArray &stream)
{
    // A stream without a readable package is left to the component, which
    // says what is wrong with it.
    QString fault;
    const std::optional<QByteArray> package = StoredPackage(stream, fault);
    // The package is copied into the work, so it does not depend on the caller's stream; with no
    // readable package the work does nothing.
    auto read = std::make_shared<platform::TMadeAhead<TSkinRead>>([package](TSkinRead &read) {
        if (package)
            ReadSkinPackage(*package, read);
    });
    // A stream with no package empties the slot, so the slot never holds a read for a different
    // stream.
    readAhead = package ? TReadAhead{*package, read} : TReadAhead{};
    return read->Work();
}

TSkinData *CreateMainSkinData(QObject *owner, const QByteArray &skinStream, const QImage &menuGlyphStrip)
{
    QElapsedTimer clock;
    clock.start();
    auto *d = new TSkinData(owner);
    d->setObjectName(QStringLiteral("SkinData1"));
    d->SetMenuGlyphs(menuGlyphStrip);
    // These settings are made before the stream is read and before Loaded registers the component.
    d->SetActive(false);
    d->DisableTag = 99;
    d->SkinFormtype = TSkinData::sfMainform;
    d->ReadSkinStream(skinStream);
    d->Loaded();
    // Component spans creation, reading and Loaded, including any wait for a read ahead.
    d->LoadTimes.Component = clock.nsecsElapsed();
    return d;
}

QStringList DefaultSkin3rd()
{
    QStringList list;
    for (const char *line : Skin3rdTable)
        list << QString::fromLatin1(line);
    return list;
}

TSkinData::TSkinData(QObject *owner) : QObject(owner), FSkin3rd(DefaultSkin3rd()) {}

TSkinData::~TSkinData()
{
    if (SkinManager)
        SkinManager->UnregisterSkinData(this);
}

void TSkinData::ReadSkinStream(const QByteArray &stream)
{
    // A damaged definition is reported and changes nothing: the store and
    // the skin in force stay whole. A count of 0 is a definition that stores
    // no skin.
    QString fault;
    // An empty fault with no package is the zero count: nothing is loaded and nothing is reported.
    if (const std::optional<QByteArray> package = StoredPackage(stream, fault))
        LoadPackage(*package);
    else if (!fault.isEmpty())
        platform::Application::ShowException(fault);
}

void TSkinData::SetMenuGlyphs(const QImage &strip)
{
    MenuGlyphs.clear();
    const QImage pixels = strip.convertToFormat(QImage::Format_ARGB32);
    // Glyphs are cut left to right in squares of MenuGlyphSize. Leftover columns narrower than
    // that are dropped, and a shorter strip gives glyphs as tall as the strip.
    for (int x = 0; x + MenuGlyphSize <= pixels.width(); x += MenuGlyphSize) {
        QImage glyph = pixels.copy(x, 0, MenuGlyphSize, std::min(MenuGlyphSize, pixels.height()));
        // Pure white, at any alpha, is made fully transparent.
        for (int y = 0; y < glyph.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
            for (int i = 0; i < glyph.width(); ++i)
                if ((line[i] & RGB_MASK) == 0xFFFFFF)
                    line[i] = 0;
        }
        MenuGlyphs << glyph;
    }
}

QByteArray TSkinData::WriteSkinStream() const
{
    // This is the layout StoredPackage reads, and an empty Store writes a count of 0, which reads
    // back as no skin.
    QByteArray stream(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(Store.size()), stream.data());
    return stream + Store;
}

bool TSkinData::LoadSkin()
{
    return LoadPackage(Store);
}

bool TSkinData::LoadPackage(const QByteArray &package)
{
    // A read begun ahead for these exact bytes is used; otherwise the package is read here, on
    // this thread.
    if (const auto ahead = TakeReadAhead(package))
        return TakeSkin(ahead->Take());
    TSkinRead read;
    ReadSkinPackage(package, read);
    return TakeSkin(read);
}

bool TSkinData::TakeSkin(TSkinRead &read)
{
    // The times are replaced even when the read failed.
    LoadTimes = read.Times;
    if (!read.Loaded) {
        // The skin in force stays, and with it every skinned window's frame.
        platform::Application::ShowException(read.Fault);
        return false;
    }
    // Store changes only with a skin that loaded, so WriteSkinStream writes the package of the
    // skin that was taken.
    Store = read.Package;
    Skin.TakeFrom(std::move(read.Skin));
    FSkinNotReady = false;
    return true;
}

void TSkinData::SetSkinFile(const QString &name)
{
    // The name is kept even when it is empty or unreadable, and only a main form reloads after a
    // successful load.
    FSkinFile = name;
    if (name.isEmpty())
        return;
    const platform::TFileRead read = platform::ReadRegularFile(name);
    if (read.Result != platform::TFileRead::Read) {
        platform::Application::ShowException(QStringLiteral("The skin file \"%1\" cannot be read.").arg(name));
        return;
    }
    if (LoadPackage(read.Bytes) && SkinFormtype == sfMainform)
        Reload();
}

void TSkinData::Reload()
{
    if (FLoading)
        return;
    // Without a manager, Loaded goes through EnsureSkinManager and registers this component before
    // the manager is used below.
    if (!SkinManager)
        Loaded();
    SkinManager->PendingSkinData = this;
    SkinManager->ReloadAll();
    SkinManager->ScheduleAction(saReload, TSkinManage::ActionDelayMs);
}

void TSkinData::Loaded()
{
    // Loading is cleared first, so SetActive and Reload act from here on.
    FLoading = false;
    TSkinManage *manager = EnsureSkinManager();
    manager->RegisterSkinData(this);
    // Any form type but the main form skins only its parent, if that parent is a widget, and
    // counts one more start.
    if (SkinFormtype != sfMainform) {
        manager->SkinningOn = true;
        ++manager->Started;
        if (auto *form = qobject_cast<QWidget *>(parent()))
            manager->SkinWindow(form);
        return;
    }
    manager->InstallHook();
    if (FActive) {
        // An active flag with no ready skin is switched off, so a later SetActive(true) passes its
        // equality check and can schedule activation.
        if (!SkinReady()) {
            FActive = false;
        } else {
            // The action names its component, or the timer would find none
            // and skinning would never come on.
            manager->PendingSkinData = this;
            manager->ScheduleAction(saActivate, TSkinManage::ActionDelayMs);
        }
    }
    // Without the main menu, the system menu is dropped from SkinControls; with it, the menu item
    // is dropped.
    if (!SkinControls.contains(xcMainMenu))
        SkinControls.remove(xcSystemMenu);
    else
        SkinControls.remove(xcMenuItem);
}

void TSkinData::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    // The flag is stored even while loading or without a manager, and Loaded reads it later for a
    // main form.
    if (FLoading || !SkinManager)
        return;
    TSkinManage *manager = SkinManager;
    switch (SkinFormtype) {
    case sfOnlyThisForm:
        // The pending component is named even when activation is then held back for a skin that is
        // not ready.
        manager->PendingSkinData = this;
        if (value && !SkinReady())
            return;
        manager->ScheduleAction(value ? saActivate : saDeactivate, TSkinManage::ActionDelayMs);
        return;
    case sfDialog:
        return;
    case sfMainform:
        // Activating with no ready skin leaves the flag on but schedules nothing.
        if (value && !SkinReady())
            return;
        if (value)
            manager->Started = 1;
        manager->ScheduleAction(value ? saActivate : saDeactivate, TSkinManage::ActionDelayMs);
        manager->PendingSkinData = this;
        return;
    }
}

bool TSkinData::AcceptForm(const QString &className) const
{
    bool doSkin = true;
    // A handler decides alone and skips the built-in refusals. doSkin starts true, so a handler
    // that leaves it untouched accepts the form.
    if (OnFormSkin) {
        OnFormSkin(const_cast<TSkinData *>(this), className, doSkin);
        return doSkin;
    }
    if (className == QLatin1String("SysMonthCal32"))
        return false;
    // Classes starting with "Tfr" are refused only when xcFastReport is among the skinned
    // controls.
    if (SkinControls.contains(xcFastReport) && className.startsWith(QLatin1String("Tfr")))
        return false;
    return doSkin;
}

void TSkinData::DoSkinChanged()
{
    if (OnSkinChanged)
        OnSkinChanged(this);
}

} // namespace skin
