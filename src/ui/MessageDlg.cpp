/*
 * Shows the program's message, confirmation and save-changes boxes, or hands them to a replaceable
 * presenter instead. Each of the three presenters lives in a function-local static, so it exists
 * on first use, and its setter swaps it in. Every dialog function builds its caption first. It
 * then calls the presenter when one is set and returns that answer. Only with no presenter does it
 * build a modal box over the window PlacedOver picks and wait in exec.
 */
#include "ui/MessageDlg.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace ui {

namespace {

// Empty until SetMessagePresenter sets one; MessageDlg and ShowMessage both consult it before
// building a box.
TMessagePresenter &Presenter()
{
    static TMessagePresenter presenter;
    return presenter;
}

TConfirmPresenter &ConfirmPresenter()
{
    static TConfirmPresenter presenter;
    return presenter;
}

TSaveChangesPresenter &SaveChangesPresenter()
{
    static TSaveChangesPresenter presenter;
    return presenter;
}

// Maps the dialog type to Qt's icon; Confirmation shows the question mark. The return after the
// switch covers a value outside the enum.
QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box is placed over the window it belongs to. One that is not on screen,
// such as the set-up dialog, hidden while it opens the devices at start, has
// never been placed: a box over it would sit in the screen's corner. The box
// then goes over the window the user works in, else over the main window,
// else in the middle of the screen.
QWidget *PlacedOver(QWidget *parent)
{
    // A null parent is returned as it is, and so is one whose top-level window is visible. The
    // check goes through window() because the parent may be a child control rather than a window.
    if (!parent || parent->window()->isVisible())
        return parent;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMainWindow *>(window))
            return window;
    return nullptr;
}

} // namespace

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Avertissement");
    case TMsgDlgType::Error:
        return QStringLiteral("Erreur");
    case TMsgDlgType::Information:
        return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Confirmation");
    }
    // An empty caption for a value outside the four types.
    return QString();
}

void MessageDlg(QWidget *parent, TMsgDlgType type, const QString &text)
{
    const QString caption = MessageCaption(type);
    // The presenter gets only the caption and the text; the dialog type reaches it through the
    // caption alone.
    if (Presenter()) {
        Presenter()(caption, text);
        return;
    }
    platform::TMessageBox box(IconOf(type), caption, text, QMessageBox::Ok, PlacedOver(parent));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

void ShowMessage(QWidget *parent, const QString &text)
{
    const QString caption = QStringLiteral("Harmonova");
    QString lines = text;
    // Example: "a\r\nb\rc" becomes "a\nb\nc". The pair is replaced first, so "\r\n" yields one
    // line break, not two.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    if (Presenter()) {
        Presenter()(caption, lines);
        return;
    }
    platform::TMessageBox box(QMessageBox::NoIcon, caption, lines, QMessageBox::Ok, PlacedOver(parent));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

void SetMessagePresenter(TMessagePresenter presenter)
{
    Presenter() = std::move(presenter);
}

bool ConfirmDlg(QWidget *parent, const QString &text)
{
    const QString caption = MessageCaption(TMsgDlgType::Confirmation);
    // The presenter's answer is returned as it is, and no box is shown.
    if (ConfirmPresenter())
        return ConfirmPresenter()(caption, text);
    platform::TMessageBox box(IconOf(TMsgDlgType::Confirmation), caption, text, QMessageBox::Yes | QMessageBox::Cancel,
                              PlacedOver(parent));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
    // With Cancel as the default, Return on a freshly shown box does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void SetConfirmPresenter(TConfirmPresenter presenter)
{
    ConfirmPresenter() = std::move(presenter);
}

TSaveChoice SaveChangesDlg(QWidget *parent, const TSaveQuestion &question)
{
    const QString caption = MessageCaption(TMsgDlgType::Confirmation);
    if (SaveChangesPresenter())
        return SaveChangesPresenter()(caption, question);
    QMessageBox box(IconOf(TMsgDlgType::Confirmation), caption, question.Text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, PlacedOver(parent));
    box.button(QMessageBox::Save)->setText(question.Save);
    box.button(QMessageBox::Discard)->setText(question.Discard);
    box.button(QMessageBox::Cancel)->setText(question.Cancel);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Save and Discard map to their choices; any other result, whether Cancel, Escape or closing
    // the box, gives Cancel.
    switch (box.exec()) {
    case QMessageBox::Save:
        return TSaveChoice::Save;
    case QMessageBox::Discard:
        return TSaveChoice::Discard;
    default:
        return TSaveChoice::Cancel;
    }
}

void SetSaveChangesPresenter(TSaveChangesPresenter presenter)
{
    SaveChangesPresenter() = std::move(presenter);
}

} // namespace ui
