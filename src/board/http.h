#pragma once
// The one HTTP client of the process: sending with an optional whole-request
// time-out, and decoding bodies by their declared charset.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace http {

// Time-outs of the board traffic. Tests shorten them so that nothing waits long.
struct Timeouts {
    std::chrono::milliseconds api{60000};   // every API GET
    std::chrono::milliseconds meta{30000};  // the metadata POST
    std::chrono::milliseconds drive{12000}; // the API-base file
};
Timeouts &timeouts();

// The largest body a request may bring; past it the request fails and
// nothing it brought is used. Tests shrink them.
struct Limits {
    qint64 api = 32LL * 1024 * 1024;   // API answers and the Drive file
    qint64 image = 20LL * 1024 * 1024; // one image
};
Limits &limits();

// Created on first use, owned by the application object.
QNetworkAccessManager &network();

// A manager that aborts the requests still running when it is destroyed:
// a coroutine waiting on one then runs to its end with an error instead of
// staying suspended for ever with everything its frames hold.
QNetworkAccessManager *newNetworkManager(QObject *parent);

struct Response {
    int status = 0;
    QByteArray contentType; // the Content-Type header as sent, may be empty
    QByteArray raw;
    QString text; // raw decoded by decodeBody
};

// Which redirects a request may follow. The API and the web origin stay on
// their own origin; the Drive download endpoint hands off to its content host.
enum class Redirects { sameOrigin, anyHttps };

struct Request {
    QByteArray verb = "GET";
    QString url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<std::chrono::milliseconds> timeout; // none: wait as long as it takes
    Redirects redirects = Redirects::sameOrigin;
    std::optional<qint64> maxBody; // none: limits().api
};

// Sends the request and waits for the whole response. Returns nullopt when the
// time-out struck first (the request is aborted). Raises GeneralError when
// the transport failed, before or after the status arrived (refused, reset,
// unknown scheme, TLS, a connection closed mid-body), when the body is shorter
// than its Content-Length, or when it passes its size limit: a half answer is
// never taken for a whole one. Any status, 200 or not, is returned otherwise.
QCoro::Task<std::optional<Response>> send(Request request);

// JSON without a charset is UTF-8, anything else without one is Latin-1; a
// declared charset (Shift_JIS, EUC-JP, ...) is honoured when known.
QString decodeBody(const QByteArray &raw, const QByteArray &contentType);

} // namespace http
