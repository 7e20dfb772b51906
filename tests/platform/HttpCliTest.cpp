// The HTTP client against servers of the test's own on 127.0.0.1: the exact
// request it sends, directly and through a proxy, how each failure is told
// apart, the limits that keep it from hanging or filling memory, and that
// the thread's events keep flowing while it waits.
#include "platform/HttpCli.h"

#include "ModulesFrom.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::EHttpError;
using platform::THttpCli;
using platform::THttpFailure;

namespace {

// A request's head as one text, one line each, so a failure shows it readably.
std::string Head(const QStringList &lines)
{
    return lines.join('\n').toStdString();
}

const QString Path = QStringLiteral("/harmonova/version/version.txt");
const QString Accept = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
const QString Agent = QStringLiteral("Mozilla/3.0 (compatible)");

class HttpCli : public testing::Test {
protected:
    TTestHttpServer site;
    THttpCli http;

    // ASSERT in SetUp ends the test at once if the server could not listen. The failure table
    // below calls SetUp again before each case, which resets the address, credentials and headers
    // a case changed. It does not touch Proxy or Timeout, so that loop clears those itself.
    void SetUp() override
    {
        ASSERT_TRUE(site.Listening());
        http.URL = site.Address() + Path;
        http.Username = QStringLiteral("harmonova");
        http.Password = QStringLiteral("quilbent");
        http.Agent = Agent;
        http.Accept = Accept;
    }

    // The failure Get() reports, or none.
    std::optional<EHttpError> Failure()
    {
        // Only EHttpError is caught. Any other exception leaves this method and fails the test as
        // unexpected.
        try {
            http.Get();
        } catch (const EHttpError &e) {
            return e;
        }
        return std::nullopt;
    }

    // The order here is the order the client must send, because the heads are compared as one
    // joined text and a swapped pair fails. The host is a parameter because through a proxy it is
    // still the site's host and port, not the proxy's.
    QStringList ExpectedHeaders(const QString &host) const
    {
        // Basic authorization is the base64 of "user:password", built from the same two values
        // SetUp gives the client.
        return {"Accept: " + Accept, "User-Agent: " + Agent, "Host: " + host,
                "Authorization: Basic " + QByteArray("harmonova:quilbent").toBase64()};
    }
};

TEST_F(HttpCli, SendsAnHttp10GetWithExactlyTheseHeadersInOrderAndKeepsTheBody)
{
    // The body ends in CRLF on purpose: LastReceived must match it byte for byte, with nothing
    // trimmed.
    site.Answer = TTestHttpServer::Reply(200, "OK", "3.1 (01/04/2006)\r\n");
    ASSERT_NO_THROW(http.Get());

    ASSERT_EQ(site.Requests.size(), 1);
    // Sent directly, the request line carries only the path, and the version is HTTP/1.0.
    EXPECT_EQ(Head(site.Requests[0]),
              Head(QStringList{"GET " + Path + " HTTP/1.0"} + ExpectedHeaders(site.HostAndPort())));
    EXPECT_EQ(http.LastReceived(), "3.1 (01/04/2006)\r\n");
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_FALSE(http.Busy());
}

// The network library comes with a module of ours, loaded by the first
// request: without it nothing is sent and no site can be reached, and once it
// is there again the next request loads it.
TEST_F(HttpCli, WithoutItsModuleNoSiteCanBeReachedAndTheNextRequestLoadsIt)
{
    site.Answer = TTestHttpServer::Reply(200, "OK", "3.1 (01/04/2006)");
    std::optional<EHttpError> failure;
    {
        // The empty directory and `missing` live only inside this block, so the retry after it
        // runs with modules found as usual.
        QTemporaryDir empty;
        TModulesFrom missing(empty.path());
        failure = Failure();
    }

    ASSERT_NE(failure, std::nullopt);
    EXPECT_EQ(failure->Failure(), THttpFailure::Other);
    EXPECT_EQ(failure->Message(), "The network library could not be loaded");
    EXPECT_TRUE(failure->Detail().contains("harmonova-http.so")) << failure->Detail().toStdString();
    // No request reached the site: the failure came before anything was sent.
    EXPECT_TRUE(site.Requests.isEmpty());
    EXPECT_FALSE(http.Busy());

    ASSERT_NO_THROW(http.Get());
    EXPECT_EQ(http.LastReceived(), "3.1 (01/04/2006)");
}

TEST_F(HttpCli, ThroughAProxyTheRequestLineCarriesTheWholeAddress)
{
    // The proxy is a second test server. The site must see nothing, and the proxy gets the request
    // meant for the site.
    TTestHttpServer proxy;
    proxy.Answer = TTestHttpServer::Reply(200, "OK", "from the proxy");
    http.Proxy = QStringLiteral("127.0.0.1");
    http.ProxyPort = QString::number(proxy.Port());
    ASSERT_NO_THROW(http.Get());

    EXPECT_TRUE(site.Requests.isEmpty());
    ASSERT_EQ(proxy.Requests.size(), 1);
    EXPECT_EQ(Head(proxy.Requests[0]),
              Head(QStringList{"GET " + site.Address() + Path + " HTTP/1.0"} + ExpectedHeaders(site.HostAndPort())));
    EXPECT_EQ(http.LastReceived(), "from the proxy");
}

TEST_F(HttpCli, AnEmptyProxyTextGoesDirectWhateverTheEnvironmentNames)
{
    // The environment is restored before any expectation, so a failing check still leaves
    // `http_proxy` as it was. The value names a closed port, so a client that followed it would
    // fail with NoConnection.
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1/").arg(TTestHttpServer::ClosedPort()).toLatin1());
    // With Proxy empty, the port text must not even be read; the "bad proxy port" case shows that
    // reading it fails with Other.
    http.ProxyPort = QStringLiteral("not even a number");
    const std::optional<EHttpError> failure = Failure();
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);

    // The streamed message is only evaluated when the expectation fails, that is, when failure
    // holds a value.
    EXPECT_FALSE(failure) << failure->Message().toStdString();
    EXPECT_EQ(site.Requests.size(), 1);
}

// After a good reply, each failure says what went wrong; only a reply that
// arrived replaces the text received last.
TEST_F(HttpCli, EachFailureIsToldApartAndOnlyAReplyReplacesTheTextReceivedLast)
{
    // Each case starts after a good reply of "earlier" with status 200. Only the 404 case expects
    // both to change, because only there did a reply arrive.
    const struct {
        const char *name;
        std::function<void(TTestHttpServer &site, THttpCli &http)> arrange;
        THttpFailure failure;
        int status;
        QByteArray lastReceived;
    } cases[] = {
        {"refused",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             http.URL = QStringLiteral("http://127.0.0.1:%1/v.txt").arg(TTestHttpServer::ClosedPort());
         },
         THttpFailure::NoConnection, 200, "earlier"},
        {"refused proxy",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             http.Proxy = QStringLiteral("127.0.0.1");
             http.ProxyPort = QString::number(TTestHttpServer::ClosedPort());
         },
         THttpFailure::NoConnection, 200, "earlier"},
        {"404",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             site.Answer = TTestHttpServer::Reply(404, "Not Found", "no such file");
         },
         THttpFailure::Status, 404, "no such file"},
        {"silence",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             site.Answer = TTestHttpServer::Silence();
             // At 500 ms the silent server times out quickly, while the 30000 ms set before each
             // case keeps every other case from timing out.
             http.Timeout = 500;
         },
         THttpFailure::TimedOut, 200, "earlier"},
        {"no reply but its body",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             site.Answer = TTestHttpServer::Raw("3.1 (01/04/2006)\r\n");
         },
         THttpFailure::NotHttp, 200, "earlier"},
        {"an empty reply",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             site.Answer = TTestHttpServer::Raw("");
         },
         THttpFailure::NotHttp, 200, "earlier"},
        {"not an http address",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             http.URL = QStringLiteral("file:///etc/hostname");
         },
         THttpFailure::Other, 200, "earlier"},
        {"bad proxy port",
         []([[maybe_unused]] TTestHttpServer &site, [[maybe_unused]] THttpCli &http) {
             http.Proxy = QStringLiteral("127.0.0.1");
             http.ProxyPort = QStringLiteral("80a");
         },
         THttpFailure::Other, 200, "earlier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        http.Proxy.clear();
        http.Timeout = 30000;
        site.Answer = TTestHttpServer::Reply(200, "OK", "earlier");
        // A good request first, so each case starts from status 200 and "earlier".
        ASSERT_NO_THROW(http.Get());

        c.arrange(site, http);
        const std::optional<EHttpError> failure = Failure();
        ASSERT_NE(failure, std::nullopt);
        EXPECT_EQ(failure->Failure(), c.failure) << failure->Message().toStdString();
        EXPECT_FALSE(failure->Message().isEmpty());
        // What the network library said is kept apart, when it said something.
        const bool fromLibrary = c.failure != THttpFailure::Status && c.failure != THttpFailure::Other;
        EXPECT_EQ(failure->Detail().isEmpty(), !fromLibrary) << failure->Detail().toStdString();
        EXPECT_TRUE(failure->Message().contains(failure->Detail()));
        EXPECT_EQ(http.StatusCode(), c.status);
        EXPECT_EQ(http.LastReceived(), c.lastReceived);
        EXPECT_FALSE(http.Busy());
        if (c.failure == THttpFailure::Status) {
            EXPECT_EQ(failure->StatusCode(), 404);
            EXPECT_EQ(failure->ReasonPhrase(), "Not Found");
            EXPECT_TRUE(failure->Message().contains("404 Not Found"));
        }
    }
}

TEST_F(HttpCli, WhileItWaitsEventsFlowAndASecondRequestFailsAtOnceAsBusy)
{
    site.Answer = TTestHttpServer::Silence();
    // The outer request waits for up to 1500 ms on a silent server while the timer ticks every 20
    // ms. At about 75 expected ticks, more than 10 shows the loop kept running throughout the
    // wait.
    http.Timeout = 1500;
    int ticks = 0;
    std::optional<EHttpError> nested;
    qint64 nestedTook = -1;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only the third tick, about 60 ms in, makes the nested request, from inside the outer
        // request's wait.
        if (++ticks != 3)
            return;
        QElapsedTimer clock;
        clock.start();
        nested = Failure();
        nestedTook = clock.elapsed();
    });
    timer.start();
    const std::optional<EHttpError> outer = Failure();

    ASSERT_NE(nested, std::nullopt);
    EXPECT_EQ(nested->Failure(), THttpFailure::Busy);
    EXPECT_LT(nestedTook, 1000); // it does not wait for the running request
    ASSERT_NE(outer, std::nullopt);
    EXPECT_EQ(outer->Failure(), THttpFailure::TimedOut);
    EXPECT_GT(ticks, 10);
    // The busy request sent nothing; only the outer one reached the site.
    EXPECT_EQ(site.Requests.size(), 1);
}

TEST_F(HttpCli, AbortEndsARunningRequestAtOnceAndTheNextOneRunsAsUsual)
{
    http.Abort(); // no request: nothing happens
    site.Answer = TTestHttpServer::Silence();
    // A 60 s timeout cannot be reached here, so the failure can only come from Abort and not from
    // TimedOut.
    http.Timeout = 60000;
    QTimer aborter;
    aborter.setInterval(10);
    QObject::connect(&aborter, &QTimer::timeout, [&] {
        // Aborting only once the server has seen the request makes Abort end a request that is
        // already on the wire.
        if (!site.Requests.isEmpty())
            http.Abort();
    });
    aborter.start();
    const std::optional<EHttpError> failure = Failure();
    aborter.stop();
    ASSERT_NE(failure, std::nullopt);
    EXPECT_EQ(failure->Failure(), THttpFailure::Cancelled);
    EXPECT_FALSE(http.Busy());

    site.Answer = TTestHttpServer::Reply(200, "OK", "3.1 (01/04/2006)");
    ASSERT_NO_THROW(http.Get());
    EXPECT_EQ(http.LastReceived(), "3.1 (01/04/2006)");
    // Two requests: the aborted one and the one after it.
    EXPECT_EQ(site.Requests.size(), 2);
}

TEST_F(HttpCli, AReplyThatNeverEndsIsCutOffAt64KBAndCountsAsReceived)
{
    // The reply runs far past the limit. The body is cut to exactly 65536 bytes with its start
    // kept, and the cut is not a failure: the status stays 200.
    site.Answer = TTestHttpServer::Endless("3.1 (01/04/2006)", 1024 * 1024);
    ASSERT_NO_THROW(http.Get());
    EXPECT_EQ(http.LastReceived().size(), 64 * 1024);
    EXPECT_TRUE(http.LastReceived().startsWith("3.1 (01/04/2006)xxx"));
    EXPECT_EQ(http.StatusCode(), 200);
}

} // namespace
