#pragma once

// Looks at the real message boxes the program shows, as a user does, and
// closes each with its default button. For tests of how a message is laid
// out: tests of what a message says replace the boxes with presenters.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <climits>

class TMessageBoxWatch {
public:
    // One box as the user saw it.
    struct TSeen {
        QString Caption;
        // The text as read: places to wrap, which show nothing, left out.
        QString Text;
        // Every character of the text can be read: wrapped at the label's
        // width, the text fits inside the label, and the box fits on its
        // screen.
        bool Readable = false;
        QSize TextRoom; // the label's
        QSize TextSize; // the text's, wrapped at the label's width
        QRect Box;
        QRect Screen;
    };
    QList<TSeen> Seen;

    TMessageBoxWatch()
    {
        FPoll.setInterval(5);
        QObject::connect(&FPoll, &QTimer::timeout, [this] { Look(); });
        FPoll.start();
    }

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == FLast)
            return;
        FLast = box;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        TSeen seen;
        seen.Caption = box->windowTitle();
        seen.Box = box->frameGeometry();
        seen.Screen = box->screen()->availableGeometry();
        if (label) {
            seen.Text = label->text().remove(QChar(0x200B));
            seen.TextRoom = label->contentsRect().size();
            // How wide the text wraps at the label's width (an unbroken run
            // wider than that stays as wide), and how tall the label needs
            // to be at its width.
            seen.TextSize = QSize(QFontMetrics(label->font())
                                      .boundingRect(QRect(0, 0, seen.TextRoom.width(), INT_MAX / 2),
                                                    int(label->alignment()) | Qt::TextWordWrap, label->text())
                                      .width(),
                                  label->heightForWidth(label->width()));
            seen.TextRoom.setHeight(label->height());
            seen.Readable = seen.TextSize.width() <= seen.TextRoom.width() &&
                            seen.TextSize.height() <= seen.TextRoom.height() && seen.Screen.contains(seen.Box);
        }
        Seen << seen;
        QAbstractButton *button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->done(0);
    }

    QTimer FPoll;
    QPointer<QMessageBox> FLast;
};
