#include "platform/ErrorHandler.h"
#include "platform/Exception.h"

#include "MessageBoxWatch.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(ErrorHandler, ShowsTheMessageOfWhatWasThrownAndCarriesOn)
{
    QStringList shown;
    platform::Application::SetPresenter([&](const QString &m) { shown << m; });
    EXPECT_FALSE(platform::RunGuarded([] { throw platform::Exception("Type de données incorrect pour 'Speed'"); }));
    EXPECT_FALSE(platform::RunGuarded([] { throw std::runtime_error("plain"); }));
    EXPECT_TRUE(platform::RunGuarded([] {}));
    platform::Application::SetPresenter(nullptr);
    EXPECT_EQ(shown, (QStringList{"Type de données incorrect pour 'Speed'", "plain"}));
}

// Every message can be read whole, however its text runs: a long run with
// no blank wraps inside the box, and a text taller than the screen is
// shortened in its middle with "…", keeping how it starts and how it ends.
TEST(ErrorHandler, AMessageWrapsSoThatEveryCharacterCanBeReadAndAScreenfulIsTheMost)
{
    QString comment; // a pattern comment without blanks, 250 characters
    for (int i = 1; i <= 50; ++i)
        comment += QStringLiteral("%1-").arg(i, 4, 10, QChar('0'));
    const QString device = QString(1024 * 1024, QChar('x'));
    QStringList manyLines;
    for (int i = 1; i <= 3000; ++i)
        manyLines << QStringLiteral("line %1").arg(i);
    // Letters with marks and characters beyond 16 bits, where a cut must not part them.
    QString marked;
    for (int i = 0; i < 20000; ++i)
        marked += i % 2 ? QStringLiteral("e\u0301") : QStringLiteral("\U0001D11E");
    const struct {
        const char *what;
        QString message;
        bool shortened;
    } cases[] = {
        {"a short message", "Type de données incorrect pour 'Speed'", false},
        {"a 250-character comment", "Comment: " + comment, false},
        {"a long path", "Cannot open \"/home/musician/" + QString(300, QChar('p')) + ".hnv\": no such file", false},
        {"a look of markup", "<b>bold</b> <a href=\"file:///etc/passwd\">link</a>", false},
        {"a megabyte device name", "erreur OpenDevs(out): MIDI output Device " + device + " not installed\nSecond line",
         true},
        {"3000 lines", manyLines.join('\n'), true},
        {"marks and symbols", "Name " + marked + " end", true},
    };
    platform::Application::SetPresenter(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMessageBoxWatch watch;
        EXPECT_FALSE(platform::RunGuarded([&] { throw platform::Exception(c.message); }));
        ASSERT_EQ(watch.Seen.size(), 1);
        const TMessageBoxWatch::TSeen &seen = watch.Seen[0];
        EXPECT_TRUE(seen.Readable) << "text " << seen.TextSize.width() << "x" << seen.TextSize.height() << " in "
                                   << seen.TextRoom.width() << "x" << seen.TextRoom.height();
        if (!c.shortened) {
            EXPECT_EQ(seen.Text, c.message);
            continue;
        }
        const qsizetype cut = seen.Text.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 10) << seen.Text.left(200).toStdString();
        EXPECT_TRUE(c.message.startsWith(seen.Text.first(cut)));
        EXPECT_TRUE(c.message.endsWith(seen.Text.sliced(cut + 1)));
        EXPECT_GT(seen.Text.size() - cut, 10);
        EXPECT_LT(seen.Text.size(), 20000);
        // Nothing parted: the text reads back whole on both sides of the cut.
        EXPECT_FALSE(seen.Text[cut - 1].isHighSurrogate());
        EXPECT_FALSE(seen.Text[cut + 1].isLowSurrogate() || seen.Text[cut + 1].isMark());
    }
}
