// Links go to the desktop's opener, which is watched until it ends without
// anything waiting for it; without one, to Qt's launcher and the handlers
// registered with it; or to the test's opener.
#include "platform/Shell.h"

#include "FakeOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Stands for the program the desktop has registered for a scheme.
class TLinkHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
    Q_INVOKABLE void Open(const QUrl &link) { Opened << link; }
};

// The environment variables that name openers, put back after the test.
class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"PATH", "BROWSER", "DEFAULT_BROWSER"})
            saved_.append({name, qgetenv(name)});
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }

    void TearDown() override
    {
        platform::SetShellOpener({});
        for (const auto &[name, value] : saved_)
            if (!value.isNull())
                qputenv(name, value);
    }

private:
    QList<std::pair<const char *, QByteArray>> saved_;
};

TEST_F(ShellTest, TheDesktopsOpenerIsWatchedUntilItEndsAndItsFailureIsToldThen)
{
    const struct {
        const char *status;
        bool opened;
    } cases[] = {{"0", true}, {"3", false}, {"4", false}, {"signal", false}};
    TFakeOpener opener;
    const QUrl link(QStringLiteral("mailto:someone@example.org?subject=Harmonova..."));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        opener.Hold();
        opener.EndWith(c.status);
        const int before = int(opener.Calls().size());
        QObject context;
        std::optional<bool> told;
        // The call returns while the opener is still looking for a program.
        ASSERT_TRUE(platform::ShellOpen(link, &context, [&](bool opened) { told = opened; }));
        ASSERT_TRUE(opener.WaitForCalls(before + 1));
        const TFakeOpener::TCall call = opener.Calls().last();
        EXPECT_EQ(call.Link, link.toEncoded());
        EXPECT_TRUE(call.OwnSession);
        EXPECT_TRUE(call.InputIsNowhere);
        EXPECT_FALSE(told.has_value());

        opener.LetGo();
        ASSERT_TRUE(opener.WaitUntilAllTaken());
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, c.opened);
    }
}

TEST_F(ShellTest, AnOpenerThatOutlivesWhatAskedForItEndsUntold)
{
    TFakeOpener opener;
    opener.Hold();
    opener.EndWith("3");
    bool told = false;
    auto context = std::make_unique<QObject>();
    ASSERT_TRUE(
        platform::ShellOpen(QUrl(QStringLiteral("http://127.0.0.1:9/")), context.get(), [&](bool) { told = true; }));
    ASSERT_TRUE(opener.WaitForCalls(1));
    context.reset();
    opener.LetGo();
    ASSERT_TRUE(opener.WaitUntilAllTaken());
    EXPECT_FALSE(told);
}

TEST_F(ShellTest, WithoutTheDesktopsOpenerQtsLauncherOrTheTestsOpenerAnswers)
{
    QTemporaryDir nothing;
    qputenv("PATH", QFile::encodeName(nothing.path()));
    TLinkHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("harmonova-test"), &handler, "Open");
    const QUrl link(QStringLiteral("harmonova-test:page?subject=Harmonova..."));
    bool told = false;
    const auto tell = [&](bool) { told = true; };

    EXPECT_TRUE(platform::ShellOpen(link, nullptr, tell));
    EXPECT_EQ(handler.Opened, QList<QUrl>{link});
    // Nothing at all can open a web page here.
    EXPECT_FALSE(platform::ShellOpen(QUrl(QStringLiteral("http://127.0.0.1:9/")), nullptr, tell));

    QList<QUrl> answered;
    platform::SetShellOpener([&](const QUrl &asked) {
        answered << asked;
        return false;
    });
    EXPECT_FALSE(platform::ShellOpen(link, nullptr, tell));
    EXPECT_EQ(answered, QList<QUrl>{link});
    EXPECT_EQ(handler.Opened.size(), 1);

    platform::SetShellOpener({});
    EXPECT_TRUE(platform::ShellOpen(link));
    EXPECT_EQ(handler.Opened.size(), 2);
    QDesktopServices::unsetUrlHandler(QStringLiteral("harmonova-test"));
    EXPECT_FALSE(told);
}

} // namespace

#include "ShellTest.moc"
