// The about box: its texts by language, the version check against a server
// of the test's own on 127.0.0.1 (directly and through a proxy), what the
// check says when the site cannot be reached, a window that keeps painting
// while it waits, the two links, and its place in the program: created at
// start, shown modally by "About...".
#include "MainWindowFixture.h"

#include "FakeOpener.h"
#include "ModulesFrom.h"
#include "TestHttpServer.h"

#include "platform/HttpCli.h"
#include "platform/MidiApi.h"
#include "platform/Shell.h"
#include "ui/About.h"
#include "ui/Controls.h"
#include "ui/MessageDlg.h"
#include "ui/Midi_Setup.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace {

// This is the English message when the version file matches. The cases below show that a file
// matches when it begins with the program's own version text; whatever follows that text is
// ignored.
const QString UpToDate = QStringLiteral("Harmonova: You are up-to-date.");
// The check requests this path under the site address. Through a proxy, the request line carries
// the whole address instead of the path alone.
const QString Path = QStringLiteral("/harmonova/version/version.txt");

QString NewVersion(const QString &available)
{
    return "Harmonova: New version available in web site\nYour version: 3.1 (01/04/2006)\nAvailable version: " +
           available;
}

QString NouvelleVersion(const QString &available)
{
    return "Harmonova: Nouvelle version disponible sur le site web\nVotre version: 3.1 (01/04/2006)\nNouvelle "
           "version: " +
           available;
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    // Counts paint events only; the filter never consumes them.
    int Paints = 0;

protected:
    // Returning false lets every event, paints included, still reach the widget, so counting
    // changes nothing it draws.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Every test points the site at its own server on 127.0.0.1 before anything
// can send a request, and takes the system proxy from its own registry only.
class AboutTest : public MainWindowTest {
protected:
    // Each test has its own server: Answer sets what it replies, and Requests records the head
    // lines of every request it receives.
    TTestHttpServer site;
    // Made by Create and destroyed first in TearDown, before the shell opener and the environment
    // are restored.
    std::unique_ptr<TAboutBox> box;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(site.Listening());
        SetWebSite(site.Address() + "/harmonova");
        // Both spellings of the proxy variable are saved and removed, so no proxy from the
        // environment reaches the check. A variable that was absent reads as null and is left
        // unset by TearDown.
        for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
            saved_.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        // Each test starts with no proxy in the model and with language 1, whose messages the
        // cases show to be English.
        model::ProxyEnabled = false;
        model::ProxyHost.clear();
        model::ProxyPort = 0;
        model::Language = 1;
    }

    void TearDown() override
    {
        // The box goes before the fixture that it was created under is torn down.
        box.reset();
        // Removes any shell opener a test installed, so later tests get the default one.
        platform::SetShellOpener({});
        for (const auto &[name, value] : saved_)
            if (!value.isNull())
                qputenv(name, value);
        MainWindowTest::TearDown();
    }

    // Writes the proxy settings a program start reads. A null argument leaves that value as
    // already stored, which is why one case deletes ProxyServer itself.
    static void StoreProxy(const char *enable, const char *server)
    {
        platform::TRegistry registry;
        registry.OpenKey(platform::InternetSettingsKey, true);
        if (enable)
            registry.WriteInteger("ProxyEnable", QByteArray(enable).toInt());
        if (server)
            registry.WriteString("ProxyServer", QString::fromLatin1(server));
    }

    // A new box replaces and destroys any earlier one, so each case gets a box built with the
    // language in force at that moment.
    void Create() { box = std::make_unique<TAboutBox>(); }

    // The user presses "Version..." and the check runs to its message.
    void Check()
    {
        // The messages are cleared so that only this check's messages are compared afterwards.
        messages.clear();
        QTest::mouseClick(box->BtnVersion, Qt::LeftButton);
    }

    // The request as the site should get it directly, or a proxy with the whole address.
    std::string ExpectedHead(bool viaProxy) const
    {
        // The request line differs between the two routes, but the Host line always names the
        // test's server, and the other header lines are the same either way.
        const QString target = viaProxy ? site.Address() + Path : Path;
        return QStringList({"GET " + target + " HTTP/1.0",
                            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
                            "User-Agent: Mozilla/3.0 (compatible)", "Host: " + site.HostAndPort(),
                            "Authorization: Basic " + QByteArray("harmonova:quilbent").toBase64()})
            .join('\n')
            .toStdString();
    }

    // The lines are joined into one string so that a mismatch prints the whole head at once.
    static std::string Head(const QStringList &lines) { return lines.join('\n').toStdString(); }

private:
    // Holds each proxy variable's name with its value as found in SetUp, restored by TearDown.
    QList<std::pair<const char *, QByteArray>> saved_;
};

TEST_F(AboutTest, TheVersionFileDecidesTheMessageInTheLanguageOfTheMessages)
{
    // Language 1 gives English and every other value French, as the cases for 0 and 3 show. The
    // available version shown is the file's text up to and including the first ")". A CR LF after
    // it is dropped, a leading space is kept and makes the text differ, and a file with no ")"
    // shows an empty available version.
    const struct {
        int language;
        QByteArray file;
        QString message;
    } cases[] = {
        {1, "3.1 (01/04/2006)", UpToDate},
        {1, "3.1 (01/04/2006)\r\n", UpToDate},
        {1, "3.1 (01/04/2006) is the latest\nsecond line", UpToDate},
        {1, "3.2 (15/09/2007)\r\n", NewVersion("3.2 (15/09/2007)")},
        {1, "3.0 (01/01/2005)", NewVersion("3.0 (01/01/2005)")},
        {1, " 3.1 (01/04/2006)", NewVersion(" 3.1 (01/04/2006)")},
        {1, "3.1 (01/04/2006", NewVersion("")},
        {1, "", NewVersion("")},
        {2, "3.1 (01/04/2006)\r\n", "Harmonova: Vous êtes à jour."},
        {2, "3.2 (15/09/2007)", NouvelleVersion("3.2 (15/09/2007)")},
        {2, "", NouvelleVersion("")},
        {0, "3.1 (01/04/2006)", "Harmonova: Vous êtes à jour."},
        {3, "4.0 (01/01/2010)", NouvelleVersion("4.0 (01/01/2010)")},
    };
    Create();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " / Language " + std::to_string(c.language));
        model::Language = c.language;
        // The server answers 200 with the case's bytes as the body. Requests is cleared so that
        // exactly one request per check is counted.
        site.Answer = TTestHttpServer::Reply(200, "OK", c.file);
        site.Requests.clear();
        Check();
        EXPECT_EQ(messages, QStringList{c.message});
        ASSERT_EQ(site.Requests.size(), 1);
        EXPECT_EQ(Head(site.Requests[0]), ExpectedHead(false));
        // The wait cursor must be gone once the check has said its message.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// The message without its last line when that is the network library's
// detail, which differs from run to run ("after 0 ms").
QStringList WithoutDetail(QStringList messages)
{
    // The message is cut at the last "\nDetail: " or "\nDétail : "; for example, "A\nB\nDetail: x"
    // becomes "A\nB". A message without either is left whole.
    for (QString &message : messages)
        if (const qsizetype detail = message.lastIndexOf(QRegularExpression("\n(Detail: |Détail : )")); detail >= 0)
            message.truncate(detail);
    return messages;
}

TEST_F(AboutTest, ASiteThatCannotBeReachedIsSaidSoAndNothingStaleIsCompared)
{
    // The port has no listener, so a connection to it is refused at once.
    const quint16 closed = TTestHttpServer::ClosedPort();
    const struct {
        const char *name;
        int language;
        QString site; // empty: the test's server
        TTestHttpServer::TAnswer answer;
        QString message; // without the detail
        bool detail;     // the library's words follow
    } cases[] = {
        {"refused",
         1,
         QStringLiteral("http://127.0.0.1:%1").arg(closed),
         {},
         "Harmonova: Unable to reach the web site\nNo connection to the server.",
         true},
        {"refusé",
         2,
         QStringLiteral("http://127.0.0.1:%1").arg(closed),
         {},
         "Harmonova: Impossible de joindre le site web\nPas de connexion au serveur.",
         true},
        // Error pages and redirections that happen to hold the version.
        {"404", 1, "", TTestHttpServer::Reply(404, "Not Found", "3.1 (01/04/2006)"),
         "Harmonova: Unable to reach the web site\nThe server answered: 404 Not Found", false},
        {"404 fr", 3, "", TTestHttpServer::Reply(404, "Not Found", "3.1 (01/04/2006)"),
         "Harmonova: Impossible de joindre le site web\nLe serveur a répondu : 404 Not Found", false},
        {"302", 1, "", TTestHttpServer::Reply(302, "Found", "3.1 (01/04/2006)"),
         "Harmonova: Unable to reach the web site\nThe server answered: 302 Found", false},
        {"301 without a body", 2, "", TTestHttpServer::Reply(301, "Moved Permanently", ""),
         "Harmonova: Impossible de joindre le site web\nLe serveur a répondu : 301 Moved Permanently", false},
        {"204", 1, "", TTestHttpServer::Reply(204, "No Content", ""),
         "Harmonova: Unable to reach the web site\nThe server answered: 204 No Content", false},
        {"not http", 1, "", TTestHttpServer::Raw("3.1 (01/04/2006)\r\n"),
         "Harmonova: Unable to reach the web site\nThe server did not answer as a web server does.", true},
        {"pas http", 2, "", TTestHttpServer::Raw("3.1 (01/04/2006)\r\n"),
         "Harmonova: Impossible de joindre le site web\nLe serveur n'a pas répondu comme un serveur web.", true},
    };
    Create();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A check that succeeds first leaves a reply behind that must not count.
        model::Language = 1;
        SetWebSite(site.Address() + "/harmonova");
        site.Answer = TTestHttpServer::Reply(200, "OK", "3.1 (01/04/2006)");
        Check();
        ASSERT_EQ(messages, QStringList{UpToDate});

        model::Language = c.language;
        if (!c.site.isEmpty())
            SetWebSite(c.site + "/harmonova");
        // An empty TAnswer tests false. The refused cases therefore leave the server's answer
        // alone and change the site address instead.
        if (c.answer)
            site.Answer = c.answer;
        QElapsedTimer clock;
        clock.start();
        Check();
        EXPECT_EQ(WithoutDetail(messages), QStringList{c.message});
        // Whether the library's detail was present is judged by whether WithoutDetail changed
        // anything.
        EXPECT_EQ(WithoutDetail(messages) != messages, c.detail) << messages.join('\n').toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // It fails at once: far within the 10 s a connection may take.
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

// The HTTP client is a module loaded by the first check: a check without it
// says the site cannot be reached, in the language of the messages, and the
// next check, with the module back, works.
TEST_F(AboutTest, WithoutTheNetworkModuleTheCheckSaysTheSiteCannotBeReached)
{
    site.Answer = TTestHttpServer::Reply(200, "OK", "3.1 (01/04/2006)");
    Create();
    QTemporaryDir empty;
    // While missing exists, modules are sought in an empty directory. Each check therefore runs
    // without the network module, and its message names the module's file.
    auto missing = std::make_unique<TModulesFrom>(empty.path());
    for (const auto &[language, message] : {std::pair{1, "Harmonova: Unable to reach the web site\nThe connection to "
                                                         "the server failed."},
                                            std::pair{2, "Harmonova: Impossible de joindre le site web\nLa connexion "
                                                         "au serveur a échoué."}}) {
        model::Language = language;
        Check();
        EXPECT_EQ(WithoutDetail(messages), QStringList{QString::fromUtf8(message)});
        EXPECT_TRUE(messages.value(0).contains("harmonova-http.so")) << messages.join('\n').toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    missing.reset();
    // No request reached the site while the module was missing.
    EXPECT_TRUE(site.Requests.isEmpty());

    // With missing gone, the module loads again and the next check ends up to date.
    model::Language = 1;
    Check();
    EXPECT_EQ(messages, QStringList{UpToDate});
    EXPECT_TRUE(errors.isEmpty());
}

// Every way of failing has words of ours in both languages; the network
// library's English words come last, as a detail.
TEST_F(AboutTest, EachFailureIsSaidInTheLanguageOfTheMessagesWithTheLibrarysWordsAsADetail)
{
    using platform::EHttpError;
    using platform::THttpFailure;
    // VersionCheckFailure is called directly, without a check. Our words follow the failure kind.
    // The fifth argument, when given, follows as the detail. For Other without it, the second
    // argument is the detail. Status and Busy carry no detail.
    const struct {
        EHttpError error;
        const char *english;
        const char *french;
    } cases[] = {
        {EHttpError(THttpFailure::NoConnection, "No connection to 127.0.0.1: raw", 0, {},
                    "Failed to connect to 127.0.0.1 port 9: Couldn't connect to server"),
         "No connection to the server.\nDetail: Failed to connect to 127.0.0.1 port 9: Couldn't connect to server",
         "Pas de connexion au serveur.\nDétail : Failed to connect to 127.0.0.1 port 9: Couldn't connect to server"},
        {EHttpError(THttpFailure::UnknownHost, "Unknown host: raw", 0, {}, "Could not resolve host: www.example.org"),
         "The server's name is unknown.\nDetail: Could not resolve host: www.example.org",
         "Le nom du serveur est inconnu.\nDétail : Could not resolve host: www.example.org"},
        {EHttpError(THttpFailure::TimedOut, "No reply in time: raw", 0, {}, "Operation timed out"),
         "The server did not answer in time.\nDetail: Operation timed out",
         "Le serveur n'a pas répondu à temps.\nDétail : Operation timed out"},
        {EHttpError(THttpFailure::NotHttp, "Not an HTTP reply: raw", 0, {}, "Received HTTP/0.9 when not allowed"),
         "The server did not answer as a web server does.\nDetail: Received HTTP/0.9 when not allowed",
         "Le serveur n'a pas répondu comme un serveur web.\nDétail : Received HTTP/0.9 when not allowed"},
        {EHttpError(THttpFailure::Status, "The server answered 500", 500, "Internal Server Error"),
         "The server answered: 500 Internal Server Error", "Le serveur a répondu : 500 Internal Server Error"},
        {EHttpError(THttpFailure::Busy, "A request is already running"), "A check is already running.",
         "Une vérification est déjà en cours."},
        {EHttpError(THttpFailure::Other, "Failure when receiving data from the peer", 0, {},
                    "Failure when receiving data from the peer"),
         "The connection to the server failed.\nDetail: Failure when receiving data from the peer",
         "La connexion au serveur a échoué.\nDétail : Failure when receiving data from the peer"},
        {EHttpError(THttpFailure::Other, "\"80a\" is not a proxy port"),
         "The connection to the server failed.\nDetail: \"80a\" is not a proxy port",
         "La connexion au serveur a échoué.\nDétail : \"80a\" is not a proxy port"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english);
        model::Language = 1;
        // Carriage returns become line feeds, so the comparison does not depend on which line end
        // the function uses. The caption that shown messages carry is not part of its result.
        EXPECT_EQ(VersionCheckFailure(c.error).replace('\r', '\n'),
                  "Unable to reach the web site\n" + QString::fromUtf8(c.english));
        model::Language = 2;
        EXPECT_EQ(VersionCheckFailure(c.error).replace('\r', '\n'),
                  "Impossible de joindre le site web\n" + QString::fromUtf8(c.french));
    }
}

TEST_F(AboutTest, WhileTheSiteIsSilentTheBoxPaintsShowsTheHourglassAndASecondClickIsBusy)
{
    // The server takes the request and never answers, so the check can end only by the 2000 ms
    // timeout set next.
    site.Answer = TTestHttpServer::Silence();
    Create();
    box->Http->Timeout = 2000;
    box->show();
    TPaintCounter counter;
    box->ProgramIcon->installEventFilter(&counter);

    // Every 20 ms the timer asks for a repaint of the icon. At the fifth tick, about 100 ms in, it
    // notes the paint count and the cursor, then clicks Version again while the first check still
    // waits.
    int ticks = 0;
    int paintsBefore = -1;
    bool hourglass = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        box->ProgramIcon->update();
        if (ticks == 5) {
            paintsBefore = counter.Paints;
            const QCursor *cursor = QApplication::overrideCursor();
            hourglass = cursor && cursor->shape() == Qt::WaitCursor;
            QTest::mouseClick(box->BtnVersion, Qt::LeftButton); // the impatient second click
        }
    });
    timer.start();
    Check();
    timer.stop();

    EXPECT_TRUE(hourglass);
    // More than five paints after the fifth tick show that the event loop kept running through the
    // wait.
    EXPECT_GT(counter.Paints, paintsBefore + 5) << "the box stopped painting while it waited";
    // The second click is refused as busy while the first check waits; the first then times out.
    // The site received only the first request.
    EXPECT_EQ(WithoutDetail(messages),
              QStringList({"Harmonova: Unable to reach the web site\nA check is already running.",
                           "Harmonova: Unable to reach the web site\nThe server did not answer in time."}));
    EXPECT_EQ(site.Requests.size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AboutTest, TheProxyOfTheStartIsUsedOnlyWhenSwitchedOnWithAHost)
{
    TTestHttpServer proxy;
    // The stored value names the second server for http, alongside an ftp entry that must not be
    // taken for it.
    const QByteArray server = "http=" + proxy.HostAndPort().toLatin1() + ";ftp=127.0.0.1:21";
    const struct {
        const char *name;
        const char *enable;
        const char *server;
        bool viaProxy;
    } cases[] = {
        {"on", "1", server.constData(), true},
        {"on without a server", "1", nullptr, false},
        {"off", "0", server.constData(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreProxy(c.enable, c.server);
        // StoreProxy leaves a stored server alone, so the "without a server" case deletes the
        // value itself.
        if (!c.server) {
            platform::TRegistry registry;
            registry.OpenKey(platform::InternetSettingsKey, true);
            registry.DeleteValue("ProxyServer");
        }
        // The model's proxy is cleared so that the box made next takes it from the stored settings
        // only. It is used only when switched on with a server; otherwise the site is reached
        // directly.
        model::ProxyHost.clear();
        model::ProxyPort = 0;
        Create();
        site.Requests.clear();
        proxy.Requests.clear();
        Check();

        EXPECT_EQ(messages, QStringList{UpToDate});
        const TTestHttpServer &reached = c.viaProxy ? proxy : site;
        // The server that should not be reached must have received nothing.
        EXPECT_EQ((c.viaProxy ? site : proxy).Requests.size(), 0);
        ASSERT_EQ(reached.Requests.size(), 1);
        EXPECT_EQ(Head(reached.Requests[0]), ExpectedHead(c.viaProxy));
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutTest, ShowsTheTextsOfItsLanguageOrElseTheDesignedOnes)
{
    // Languages 1 and 2 give their own texts; 0 and 3 keep the designed ones.
    const struct {
        int language;
        const char *caption;
        const char *homepage;
        const char *sendMail;
        const char *version;
    } cases[] = {
        {1, "About...", "Link to Homepage", "Don't hesitate to send me a mail...", "Is your version up-to-date ?"},
        {2, "Au sujet de...", "Lien vers le site Harmonova...", "N'hésitez pas à m'écrire...",
         "Votre version est-elle à jour ?"},
        {0, "About", "Home page", "Don't hesitate to send me a mail...", "Is your version up-to-date ?"},
        {3, "About", "Home page", "Don't hesitate to send me a mail...", "Is your version up-to-date ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        model::Language = c.language;
        Create();
        EXPECT_EQ(box->objectName(), "AboutBox");
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(HintOf(box->Homepage), QString::fromUtf8(c.homepage));
        EXPECT_EQ(HintOf(box->SendMail), QString::fromUtf8(c.sendMail));
        EXPECT_EQ(HintOf(box->BtnVersion), QString::fromUtf8(c.version));
        EXPECT_EQ(box->BtnVersion->text(), "Version...");
        EXPECT_EQ(box->OKButton->text(), "OK");
        EXPECT_TRUE(box->OKButton->isDefault());
        EXPECT_EQ(box->size(), QSize(284, 328));
        for (QWidget *control : {static_cast<QWidget *>(box->SendMail), static_cast<QWidget *>(box->Homepage),
                                 static_cast<QWidget *>(box->BtnVersion)})
            EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor) << control->objectName().toStdString();
    }
    // The picture and the links show pictures of their own size; the box's
    // picture is read when the box is first shown, as most runs never show it.
    EXPECT_EQ(box->ProgramIcon->size(), QSize(255, 261));
    EXPECT_TRUE(box->ProgramIcon->Bitmap().isNull());
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->ProgramIcon->Bitmap().size(), QSize(255, 261));
    // A pixel near the centre of the painted icon must match the loaded bitmap, showing that the
    // picture is drawn as well as read.
    EXPECT_EQ(box->ProgramIcon->grab().toImage().pixelColor(127, 130), box->ProgramIcon->Bitmap().pixelColor(127, 130));
    EXPECT_EQ(box->SendMail->Picture().size(), QSize(18, 9));
    EXPECT_EQ(box->Homepage->Picture().size(), QSize(16, 17));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutTest, TheLinksAskTheDesktopAndARefusalIsSaid)
{
    Create();
    box->show();
    const struct {
        TImage *link;
        QString address;
        QString refusal;
    } cases[] = {
        {box->SendMail, "mailto:harmonova@example.org?subject=Harmonova...",
         "Harmonova: Unable to launch any mail program"},
        {box->Homepage, site.Address() + "/harmonova", "Harmonova: Unable to launch any internet browser"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link->objectName().toStdString());
        for (const bool accepts : {true, false}) {
            QStringList asked;
            bool hourglass = false;
            platform::SetShellOpener([&](const QUrl &link) {
                asked << link.toString();
                hourglass = QApplication::overrideCursor() != nullptr;
                return accepts;
            });
            messages.clear();
            // A right click is no click on a link.
            QTest::mouseClick(c.link, Qt::RightButton);
            EXPECT_TRUE(asked.isEmpty());
            QTest::mouseClick(c.link, Qt::LeftButton);
            EXPECT_EQ(asked, QStringList{c.address});
            EXPECT_TRUE(hourglass);
            // A refusal is said only when the opener returned false; an accepted link says
            // nothing.
            EXPECT_EQ(messages, accepts ? QStringList() : QStringList{c.refusal});
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
    // Neither link sends anything to the site.
    EXPECT_TRUE(site.Requests.isEmpty());
}

// The desktop's opener finds out only after the click whether it has a
// program for the link: a failure is said then, once, in the language in
// force, and the hourglass has long gone.
TEST_F(AboutTest, ALinkTheDesktopsOpenerCannotOpenIsSaidWhenTheOpenerFails)
{
    // Hold keeps each opener call waiting until LetGo, and EndWith sets how it then ends. The
    // cases show that "0" means opened and that "3", "4" or "signal" mean failure.
    TFakeOpener opener;
    Create();
    box->show();
    const QString mail = "mailto:harmonova@example.org?subject=Harmonova...";
    const QString page = site.Address() + "/harmonova";
    const struct {
        const char *what;
        int language;
        const char *status;
        TImage *link;
        QString address;
        QStringList said;
    } cases[] = {
        {"no mail program", 1, "3", box->SendMail, mail, {"Harmonova: Unable to launch any mail program"}},
        {"no browser", 1, "3", box->Homepage, page, {"Harmonova: Unable to launch any internet browser"}},
        {"pas de messagerie",
         2,
         "3",
         box->SendMail,
         mail,
         {"Harmonova: Impossible de lancer un programme de messagerie"}},
        {"pas de navigateur", 2, "4", box->Homepage, page, {"Harmonova: Impossible de lancer un navigateur internet"}},
        {"opener killed", 1, "signal", box->Homepage, page, {"Harmonova: Unable to launch any internet browser"}},
        {"another language", 3, "3", box->SendMail, mail, {"Harmonova: Unable to launch any mail program"}},
        {"mail opened", 2, "0", box->SendMail, mail, {}},
        {"page opened", 1, "0", box->Homepage, page, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model::Language = c.language;
        opener.Hold();
        opener.EndWith(c.status);
        messages.clear();
        // The number of calls so far, so the wait below is for this click's call only.
        const qsizetype before = opener.Calls().size();
        QTest::mouseClick(c.link, Qt::LeftButton);
        // The click has returned while the opener still looks for a program.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_TRUE(opener.WaitForCalls(int(before) + 1));
        EXPECT_EQ(opener.Calls().last().Link, c.address);
        // Nothing is said while the opener is still held.
        EXPECT_TRUE(messages.isEmpty());

        opener.LetGo();
        ASSERT_TRUE(opener.WaitUntilAllTaken());
        // Language 3 gives the English text here, unlike the version messages, which give French
        // for any language but 1.
        EXPECT_EQ(messages, c.said);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(site.Requests.isEmpty());
}

TEST_F(AboutTest, ImpatientClicksOnALinkThatCannotBeOpenedAreAnsweredOnce)
{
    TFakeOpener opener;
    opener.Hold();
    // All three clicks start openers that are held and then fail with the same status.
    opener.EndWith("3");
    Create();
    box->show();
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(box->Homepage, Qt::LeftButton);
    ASSERT_TRUE(opener.WaitForCalls(3));

    // The first failure's message waits for the user, as its box does, while
    // the other openers fail too.
    ui::SetMessagePresenter([&](const QString &caption, const QString &text) {
        messages << caption + ": " + text;
        EXPECT_TRUE(opener.WaitUntilAllTaken());
    });
    opener.LetGo();
    ASSERT_TRUE(opener.WaitUntilAllTaken());
    EXPECT_EQ(messages, QStringList{"Harmonova: Unable to launch any internet browser"});

    // Once the user has read it, a later failure is said again.
    QTest::mouseClick(box->Homepage, Qt::LeftButton);
    ASSERT_TRUE(opener.WaitForCalls(4));
    ASSERT_TRUE(opener.WaitUntilAllTaken());
    EXPECT_EQ(messages, QStringList(2, "Harmonova: Unable to launch any internet browser"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The whole program: the box exists from the start, hidden, and "About..."
// shows it modally until the user closes it.
class AboutInProgram : public AboutTest {
protected:
    // The whole program, with its main form and the AboutBox it creates.
    std::unique_ptr<ui::TProgramWindows> program;

    // Each way the user closes the box.
    struct TClosing {
        const char *name;
        std::function<void(TAboutBox *)> close;
    };
    static const std::vector<TClosing> &Closings()
    {
        // Four closings: the OK button, Return (OK is the default button), Escape, and close().
        static const std::vector<TClosing> closings = {
            {"OK", [](TAboutBox *b) { QTest::mouseClick(b->OKButton, Qt::LeftButton); }},
            {"Return", [](TAboutBox *b) { QTest::keyClick(b, Qt::Key_Return); }},
            {"Escape", [](TAboutBox *b) { QTest::keyClick(b, Qt::Key_Escape); }},
            {"close button", [](TAboutBox *b) { b->close(); }},
        };
        return closings;
    }

    void SetUp() override
    {
        AboutTest::SetUp();
        // The MIDI driver is reset, and the in and out settings are stored, before any program is
        // made. Each test's program therefore starts from the same MIDI state.
        platform::MidiDriverResetForTest();
        StoreText("MidiIFIn", "Loopback In");
        StoreText("MidiIFOut", "Loopback Out");
    }

    void TearDown() override
    {
        // The program goes first, so its windows are gone before the driver reset and the base
        // teardown.
        program.reset();
        platform::MidiDriverResetForTest();
        AboutTest::TearDown();
    }
};

TEST_F(AboutInProgram, IsCreatedHiddenAtStartAndABadProxyPortIsShownWhileStartUpGoesOn)
{
    // Both cases store a switched-on proxy. With port 31x8 the start shows one conversion error
    // yet goes on: the box exists, ProxyHost is still read, and the MIDI setup window is made. The
    // box then keeps its designed caption "About" rather than "About...".
    const struct {
        const char *server;
        QStringList errors;
        const char *caption;
    } cases[] = {
        {"http=127.0.0.1:3128", {}, "About..."},
        {"http=127.0.0.1:31x8", {"'31x8' n'est pas une valeur entière correcte"}, "About"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server);
        StoreProxy("1", c.server);
        errors.clear();
        program = std::make_unique<ui::TProgramWindows>();
        ASSERT_EQ(AboutBox, &program->AboutBox());
        EXPECT_FALSE(AboutBox->isVisible());
        EXPECT_EQ(AboutBox->parentWidget(), &program->FormMain());
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(AboutBox->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(model::ProxyHost, "127.0.0.1");
        EXPECT_NE(FrmMidiSetup, nullptr); // start-up went on
        program.reset();
        // Destroying the program also clears the global AboutBox pointer.
        EXPECT_EQ(AboutBox, nullptr);
    }
}

// A proxy switched on whose port cannot be used: the start says the port
// is no number, as before; "Version..." then names the stored setting and
// says it cannot be used, wholly in the language in force, and sends
// nothing, neither to the proxy nor around it.
TEST_F(AboutInProgram, AStoredProxyThatCannotBeUsedIsNamedByTheVersionCheck)
{
    TTestHttpServer proxy;
    // %1 is replaced by the whole stored server value, exactly as it was written.
    const QString english = "Harmonova: Unable to reach the web site\nThe stored proxy setting \"%1\" cannot be "
                            "used: its port is not a number from 1 to 65535.";
    const QString french = "Harmonova: Impossible de joindre le site web\nLe réglage de proxy enregistré « %1 » est "
                           "inutilisable : son port n'est pas un nombre de 1 à 65535.";
    const struct {
        QString server;
        int language;
        QStringList atStart;
        QString said;
    } cases[] = {
        {"http=127.0.0.1:80x", 2, {"'80x' n'est pas une valeur entière correcte"}, french},
        {"http=127.0.0.1:80x", 1, {"'80x' n'est pas une valeur entière correcte"}, english},
        {"ftp=127.0.0.1:21;http=127.0.0.1:70000", 2, {}, french},
        {"http=127.0.0.1:0;ftp=127.0.0.1:21", 1, {}, english},
        {"http=127.0.0.1:-8080", 3, {}, french},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.toStdString() + " / Language " + std::to_string(c.language));
        StoreProxy("1", c.server.toLatin1().constData());
        Store("Language", c.language);
        errors.clear();
        messages.clear();
        program = std::make_unique<ui::TProgramWindows>();
        program->FormMain().show();
        EXPECT_EQ(errors, c.atStart);

        // The single shot runs inside the modal loop that trigger starts. It clicks Version and
        // then OK, so trigger returns.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(AboutBox->BtnVersion, Qt::LeftButton);
            QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
        });
        program->FormMain().mnuAbout->trigger();
        EXPECT_EQ(messages, QStringList{c.said.arg(c.server)});
        // The check sends nothing: no request reaches the site or the proxy.
        EXPECT_TRUE(site.Requests.isEmpty());
        EXPECT_TRUE(proxy.Requests.isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        program.reset();
    }
}

TEST_F(AboutInProgram, AboutShowsTheBoxModallyUntilTheUserClosesIt)
{
    program = std::make_unique<ui::TProgramWindows>();
    program->FormMain().show();
    for (const TClosing &c : Closings()) {
        SCOPED_TRACE(c.name);
        bool shownModally = false;
        // Evaluated inside the modal loop, so the box is seen while trigger still holds it open.
        QTimer::singleShot(0, [&] {
            shownModally = QApplication::activeModalWidget() == AboutBox && AboutBox->isVisible();
            c.close(AboutBox);
        });
        program->FormMain().mnuAbout->trigger();
        EXPECT_TRUE(shownModally);
        EXPECT_FALSE(AboutBox->isVisible());
    }
    EXPECT_TRUE(site.Requests.isEmpty()); // closing never checks the version
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutInProgram, ClosingTheBoxWhileItChecksCancelsTheCheckAndAboutOpensItAgainAtOnce)
{
    // The server never answers and the timeout is 5 s, so the check is still waiting when the box
    // is closed.
    site.Answer = TTestHttpServer::Silence();
    program = std::make_unique<ui::TProgramWindows>();
    program->FormMain().show();
    AboutBox->Http->Timeout = 5000;
    for (const TClosing &c : Closings()) {
        SCOPED_TRACE(c.name);
        site.Requests.clear();
        messages.clear();
        // Once the site has the request, the user closes the box.
        QTimer closer;
        closer.setInterval(10);
        // Polls every 10 ms until the site has the request, then stops and closes the box once.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (site.Requests.isEmpty())
                return;
            closer.stop();
            c.close(AboutBox);
        });
        // Both the closer and the Version click start inside the modal loop; the click's check
        // then waits until the closer ends it.
        QTimer::singleShot(0, [&] {
            closer.start();
            QTest::mouseClick(AboutBox->BtnVersion, Qt::LeftButton);
        });
        program->FormMain().mnuAbout->trigger();
        EXPECT_FALSE(AboutBox->isVisible());
        // After closing, Busy must be false: the request was cancelled rather than left to time
        // out.
        EXPECT_FALSE(AboutBox->Http->Busy()) << "the check ran on in the hidden box";
        // A cancelled check says nothing, not even a timeout.
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(site.Requests.size(), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // "About..." again shows the box at once.
        bool shownModally = false;
        // The box must show at once, not after the 5 s timeout of the cancelled request; accept()
        // then closes it.
        QTimer::singleShot(0, [&] {
            shownModally = QApplication::activeModalWidget() == AboutBox && AboutBox->isVisible();
            AboutBox->accept();
        });
        program->FormMain().mnuAbout->trigger();
        EXPECT_TRUE(shownModally);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutInProgram, TheCheckRunsFromTheBoxTheMenuShows)
{
    program = std::make_unique<ui::TProgramWindows>();
    program->FormMain().show();
    // Inside the modal loop: click Version, which runs the check to its message, then OK.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(AboutBox->BtnVersion, Qt::LeftButton);
        QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
    });
    program->FormMain().mnuAbout->trigger();
    EXPECT_EQ(messages, QStringList{UpToDate});
    EXPECT_EQ(site.Requests.size(), 1);
    EXPECT_FALSE(AboutBox->isVisible());
}

} // namespace
