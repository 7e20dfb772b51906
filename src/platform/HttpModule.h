#pragma once

// The version check's network library (libcurl, with the TLS and
// authentication libraries it brings) lives in a module of its own, loaded
// when a check first starts. THttpCli prepares the request; the module sends
// it and hands back what came.
#include "platform/HttpCli.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

struct THttpRequest {
    QByteArray address; // an absolute http address, encoded
    QString host;       // the web site's host, as failures name it
    QString proxy;      // the proxy's host; empty for none
    int proxyPort = 0;
    QList<QByteArray> headers; // exactly these, in this order
    int connectTimeout = 0;    // milliseconds
    int timeout = 0;           // milliseconds, the whole request
    qsizetype maxReply = 0;    // a longer body is cut off there and counts as received
};

struct THttpResult {
    std::optional<EHttpError> failure; // no reply at all (Cancelled when it was ended)
    int statusCode = 0;
    QString reasonPhrase;
    QByteArray body;
};

constexpr char HttpModuleFile[] = "harmonova-http.so";
constexpr char HttpModuleEntry[] = "HarmonovaHttpGet";
// Sends the request and waits, handling the thread's events, until it is
// done. While it waits, abort holds what ends it at once; it is emptied
// before the function returns.
using THttpGet = void (*)(const THttpRequest &request, THttpResult &result, std::function<void()> &abort);

} // namespace platform
