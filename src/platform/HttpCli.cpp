/*
 * Sends one HTTP GET, described by THttpCli's public fields, through a function loaded from a
 * separate network module, and keeps the status, reason and body of the reply. Get checks the
 * address and the proxy port, builds the request lines and marks the client busy for the length of
 * the call. It turns module failures, and status codes of 400 and above, into EHttpError. Abort
 * calls whatever abort function the module has left in FAbort.
 */
#include "platform/HttpCli.h"

#include "platform/HttpModule.h"
#include "platform/Module.h"

#include <QUrl>

#include <algorithm>
#include <string>

namespace platform {

namespace {

// "Host: " as a browser writes it: the port only when it is not 80.
QByteArray HostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal contains colons and is bracketed: ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QList<QByteArray> RequestHeaders(const QByteArray &accept, const QByteArray &agent, const QByteArray &host,
                                 const QByteArray &credentials)
{
    QList<QByteArray> lines = {"Accept: " + accept, "User-Agent: " + agent, "Host: " + host};
    // The header is left out only when the username and the password are both empty.
    if (!credentials.isEmpty())
        lines << "Authorization: Basic " + credentials.toBase64();
    return lines;
}

int ValidProxyPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // Rejects text that is empty, not a decimal number, 0, or above 65535, such as 70000.
    if (!ok || port < 1 || port > 65535)
        throw EHttpError(THttpFailure::Other, QStringLiteral("\"%1\" is not a proxy port").arg(text));
    return port;
}

// The module that sends requests, loaded by the first one. Without it no
// site can be reached, which is what the check then says.
THttpGet NetworkModule()
{
    std::string reason;
    // On failure the loader's reason is carried into the error.
    if (const auto get = ModuleFunctionOf<THttpGet>(HttpModuleFile, HttpModuleEntry, &reason))
        return get;
    throw EHttpError(THttpFailure::Other, QStringLiteral("The network library could not be loaded"), 0, QString(),
                     QString::fromStdString(reason));
}

} // namespace

THttpCli::THttpCli() = default;
THttpCli::~THttpCli() = default;

void THttpCli::Abort()
{
    // Empty until the module fills FAbort during a request.
    if (FAbort)
        FAbort();
}

void THttpCli::Get()
{
    if (FBusy)
        throw EHttpError(THttpFailure::Busy, QStringLiteral("A request is already running"));
    const QUrl url(URL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        throw EHttpError(THttpFailure::Other, QStringLiteral("\"%1\" is not a web address").arg(URL));

    THttpRequest request;
    // The proxy port is checked only when a proxy is given.
    request.proxyPort = Proxy.isEmpty() ? 0 : ValidProxyPort(ProxyPort);
    request.address = url.toString(QUrl::FullyEncoded).toLatin1();
    request.host = url.host();
    request.proxy = Proxy;
    const QByteArray credentials =
        Username.isEmpty() && Password.isEmpty() ? QByteArray() : (Username + ':' + Password).toLatin1();
    request.headers = RequestHeaders(Accept.toLatin1(), Agent.toLatin1(), HostHeader(url), credentials);
    request.connectTimeout = ConnectTimeout;
    request.timeout = Timeout;
    // A negative limit is clamped to 0.
    request.maxReply = std::max<qsizetype>(MaxReply, 0);
    const THttpGet get = NetworkModule();

    FBusy = true;
    // Clears FBusy on every exit from here on, whether by return or by throw.
    struct TNotBusy {
        bool &busy;
        ~TNotBusy() { busy = false; }
    } notBusy{FBusy};
    THttpResult result;
    get(request, result, FAbort);
    // On a failure the status, reason and body of an earlier request are kept.
    if (result.failure)
        throw *result.failure;

    FStatusCode = result.statusCode;
    FReasonPhrase = result.reasonPhrase;
    FLastReceived = result.body;
    // The body is stored before the throw, so the server's error page can still be read.
    if (FStatusCode >= 400)
        throw EHttpError(THttpFailure::Status,
                         QStringLiteral("The server answered %1 %2").arg(FStatusCode).arg(FReasonPhrase).trimmed(),
                         FStatusCode, FReasonPhrase);
}

} // namespace platform
