#pragma once

// Answers a program's modal windows as a user does, while their loops block
// the test: the answers run from a timer. Each answer waits until a modal
// window it has not seen before is shown and has the focus, writes down what
// it shows, then acts on it (a click on a button, a key, a text typed). A
// modal window shown when no answer is left is written down and rejected,
// and after ten seconds every answer left is dropped, so that a test fails
// instead of waiting forever.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

class TModalAnswers : public QObject {
public:
    using TAnswer = std::function<void(QWidget *modal)>;

    explicit TModalAnswers(QList<TAnswer> answers = {}) : FAnswers(std::move(answers))
    {
        connect(&FTimer, &QTimer::timeout, this, &TModalAnswers::Poll);
        FTimer.start(5);
        FClock.start();
    }

    void Add(TAnswer answer) { FAnswers << std::move(answer); }
    bool Done() const { return FAnswers.isEmpty(); }

    // What each modal window showed, in order: a message box its text and
    // its buttons ("text [Save|Don't save|Cancel]"), an input box its prompt
    // and the text it proposed ("prompt|text"), a file dialog "file dialog",
    // any other its class name.
    QStringList seen;

    static QString Describe(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text().remove(u'&');
            // The order the user sees them in, left to right.
            std::sort(buttons.begin(), buttons.end(),
                      [box](const QString &a, const QString &b) { return ButtonX(box, a) < ButtonX(box, b); });
            return box->text() + " [" + buttons.join(u'|') + "]";
        }
        if (auto *input = qobject_cast<QInputDialog *>(modal))
            return input->labelText() + "|" + input->textValue();
        if (qobject_cast<QFileDialog *>(modal))
            return QStringLiteral("file dialog");
        return QString::fromLatin1(modal->metaObject()->className());
    }

    // A click with the mouse on the button with that caption (without its &).
    static TAnswer Click(const QString &caption)
    {
        return [caption](QWidget *modal) {
            for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
                if (button->isVisible() && button->text().remove(u'&') == caption) {
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                    return;
                }
            qWarning("no button \"%s\"", qPrintable(caption));
        };
    }

    // A key pressed where the window has its focus.
    static TAnswer Key(Qt::Key key)
    {
        return [key](QWidget *modal) {
            QWidget *focus = modal->focusWidget() ? modal->focusWidget() : modal;
            QTest::keyClick(focus, key);
        };
    }

    // The text the box proposes replaced by this one, typed, then Return.
    static TAnswer Type(const QString &text)
    {
        return [text](QWidget *modal) {
            QLineEdit *edit = modal->findChild<QLineEdit *>();
            if (!edit)
                return;
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }

    // Leaves the window as it is.
    static TAnswer Leave()
    {
        return [](QWidget *) {};
    }

private:
    static int ButtonX(QMessageBox *box, const QString &caption)
    {
        for (QAbstractButton *button : box->buttons())
            if (button->text().remove(u'&') == caption)
                return button->mapTo(box, QPoint()).x();
        return 0;
    }

    void Poll()
    {
        if (FClock.elapsed() > 10000 && !FAnswers.isEmpty()) {
            FAnswers.clear();
            seen << QStringLiteral("(gave up waiting)");
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == FLast || !modal->isActiveWindow())
            return;
        FLast = modal;
        seen << Describe(modal);
        if (FAnswers.isEmpty()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        const TAnswer answer = FAnswers.takeFirst();
        answer(modal);
    }

    QList<TAnswer> FAnswers;
    QPointer<QWidget> FLast;
    QTimer FTimer;
    QElapsedTimer FClock;
};
