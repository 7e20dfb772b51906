// The version check's module: one HTTP request sent with libcurl, whose
// sockets and timer the calling thread's event loop watches.
#include "platform/HttpModule.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TEasyDeleter {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct THeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using TEasy = std::unique_ptr<CURL, TEasyDeleter>;
using THeaderList = std::unique_ptr<curl_slist, THeaderListDeleter>;

// What the callbacks collect while the reply comes in.
struct TReply {
    QByteArray body;
    qsizetype limit = 0;
    bool cutOff = false;
    QString reasonPhrase;
};

size_t OnBody(char *data, size_t size, size_t count, void *userp)
{
    auto *reply = static_cast<TReply *>(userp);
    const qsizetype length = qsizetype(size * count);
    const qsizetype room = reply->limit - reply->body.size();
    if (length <= room) {
        reply->body.append(data, length);
        return size * count;
    }
    // Whatever a server sends beyond the limit is not wanted: keep what fits
    // and end the transfer here.
    reply->body.append(data, std::max<qsizetype>(room, 0));
    reply->cutOff = true;
    return 0;
}

size_t OnHeader(char *data, size_t size, size_t count, void *userp)
{
    auto *reply = static_cast<TReply *>(userp);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // "HTTP/1.0 404 Not Found": the last status line is the reply's.
    if (line.startsWith("HTTP/")) {
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        reply->reasonPhrase = second < 0 ? QString() : QString::fromLatin1(line.mid(second + 1));
    }
    return size * count;
}

// One request on libcurl's multi interface. Its sockets and its timer are
// watched by the thread's event loop, which runs until the request is done;
// so the transfer also moves on while a nested loop (a message box) runs.
class TTransfer {
public:
    TTransfer(CURL *easy) : FEasy(easy), FMulti(curl_multi_init())
    {
        curl_multi_setopt(FMulti, CURLMOPT_SOCKETFUNCTION, OnSocket);
        curl_multi_setopt(FMulti, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(FMulti, CURLMOPT_TIMERFUNCTION, OnTimer);
        curl_multi_setopt(FMulti, CURLMOPT_TIMERDATA, this);
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~TTransfer()
    {
        FTimer.stop();
        curl_multi_remove_handle(FMulti, FEasy);
        FWatches.clear();
        FRetired.clear();
        curl_multi_cleanup(FMulti);
    }

    TTransfer(const TTransfer &) = delete;
    TTransfer &operator=(const TTransfer &) = delete;

    // Hands the request to libcurl, which may answer at once through the
    // timer; false when it refuses it.
    bool Started() { return curl_multi_add_handle(FMulti, FEasy) == CURLM_OK; }

    // False when the event loop was told to end (the program is closing)
    // before the request was done.
    bool Run()
    {
        if (!FDone)
            FLoop.exec();
        return FDone;
    }

    CURLcode Result() const { return FResult; }

    // Ends the wait; Run() then returns false.
    void Cancel() { FLoop.quit(); }

private:
    struct TWatch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int OnSocket(CURL *, curl_socket_t socket, int what, void *userp, void *)
    {
        static_cast<TTransfer *>(userp)->Watch(socket, what);
        return 0;
    }

    static int OnTimer(CURLM *, long milliseconds, void *userp)
    {
        QTimer &timer = static_cast<TTransfer *>(userp)->FTimer;
        if (milliseconds < 0)
            timer.stop();
        else
            timer.start(int(std::min<long>(milliseconds, INT_MAX)));
        return 0;
    }

    void Watch(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            if (const auto found = FWatches.find(socket); found != FWatches.end()) {
                Retire(found->second.read);
                Retire(found->second.write);
                FWatches.erase(found);
            }
            return;
        }
        TWatch &watch = FWatches[socket];
        Enable(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
        Enable(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
    }

    void Enable(std::unique_ptr<QSocketNotifier> &notifier, curl_socket_t socket, QSocketNotifier::Type type, bool on,
                int select)
    {
        if (!on) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated,
                             [this, socket, select] { Act(socket, select); });
        }
        notifier->setEnabled(true);
    }

    // libcurl drops a socket from inside the notifier's own signal, where
    // the notifier must not be deleted yet: it is switched off and kept
    // until the transfer ends.
    void Retire(std::unique_ptr<QSocketNotifier> &notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        FRetired.push_back(std::move(notifier));
    }

    void Act(curl_socket_t socket, int select)
    {
        int running = 0;
        curl_multi_socket_action(FMulti, socket, select, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(FMulti, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == FEasy && !FDone) {
                FResult = message->data.result;
                FDone = true;
                FTimer.stop();
                FLoop.quit();
            }
        }
    }

    CURL *FEasy;
    CURLM *FMulti;
    QTimer FTimer;
    QEventLoop FLoop;
    std::map<curl_socket_t, TWatch> FWatches;
    std::vector<std::unique_ptr<QSocketNotifier>> FRetired;
    bool FDone = false;
    CURLcode FResult = CURLE_OK;
};

EHttpError Failure(CURLcode code, const char *detail, const QString &host, const QString &proxy)
{
    const QString why = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    const auto failure = [&](THttpFailure kind, const QString &message) {
        return EHttpError(kind, message, 0, QString(), why);
    };
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return failure(THttpFailure::NoConnection,
                       QStringLiteral("No connection to %1: %2").arg(proxy.isEmpty() ? host : proxy, why));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return failure(THttpFailure::UnknownHost, QStringLiteral("Unknown host: %1").arg(why));
    case CURLE_OPERATION_TIMEDOUT:
        return failure(THttpFailure::TimedOut, QStringLiteral("No reply in time: %1").arg(why));
    // Only http is allowed, which the address was checked for: what is left
    // unsupported is the reply, such as one without a status line.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        return failure(THttpFailure::NotHttp, QStringLiteral("Not an HTTP reply: %1").arg(why));
    default:
        return failure(THttpFailure::Other, why);
    }
}

// libcurl would put its own headers first, the Host header right after the
// request line; these replace or remove them, so the request carries exactly
// the lines asked for, in their order. A first, empty "Host:" stops libcurl
// from moving the Host line up front.
THeaderList HeaderList(const QList<QByteArray> &headers)
{
    QList<QByteArray> lines = QList<QByteArray>{"Host:"} + headers;
    lines << "Proxy-Connection:";
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines)
        list = curl_slist_append(list, line.constData());
    return THeaderList(list);
}

void Get(const THttpRequest &request, THttpResult &result, std::function<void()> &abort)
{
    InitCurl();
    const TEasy easy(curl_easy_init());
    if (!easy) {
        result.failure = EHttpError(THttpFailure::Other, QStringLiteral("The request could not be started"));
        return;
    }
    const QByteArray proxy = request.proxy.toLatin1();
    const THeaderList headers = HeaderList(request.headers);
    TReply reply;
    reply.limit = std::max<qsizetype>(request.maxReply, 0);
    char error[CURL_ERROR_SIZE] = {};

    CURL *e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.address.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // Only the proxy given here is used: an empty text means none, whatever
    // the environment says.
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (request.proxyPort) {
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(e, CURLOPT_PROXYPORT, long(request.proxyPort));
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(request.connectTimeout, 1)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::max(request.timeout, 1)));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);

    TTransfer transfer(e);
    abort = [&transfer] { transfer.Cancel(); };
    struct TNoAbort {
        std::function<void()> &abort;
        ~TNoAbort() { abort = nullptr; }
    } noAbort{abort};
    if (!transfer.Started()) {
        result.failure = EHttpError(THttpFailure::Other, QStringLiteral("The request could not be started"));
        return;
    }
    if (!transfer.Run()) {
        result.failure = EHttpError(THttpFailure::Cancelled, QStringLiteral("The request was cancelled"));
        return;
    }
    const CURLcode code = transfer.Result();
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && reply.cutOff)) {
        result.failure = Failure(code, error, request.host, request.proxy);
        return;
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    result.statusCode = int(status);
    result.reasonPhrase = reply.reasonPhrase;
    result.body = reply.body;
}

} // namespace

} // namespace platform

extern "C" __attribute__((visibility("default"))) void
HarmonovaHttpGet(const platform::THttpRequest &request, platform::THttpResult &result, std::function<void()> &abort)
{
    static_assert(std::is_same_v<decltype(&HarmonovaHttpGet), platform::THttpGet>);
    try {
        platform::Get(request, result, abort);
    } catch (const std::exception &e) {
        // Nothing may unwind into the program through the module's edge.
        abort = nullptr;
        result.failure = platform::EHttpError(platform::THttpFailure::Other, QString::fromUtf8(e.what()));
    }
}
