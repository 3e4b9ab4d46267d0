#include "board/http.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QCoroNetworkReply>
#include <memory>

Q_LOGGING_CATEGORY(lumieHttp, "lumie.http")

namespace http {

Timeouts &timeouts()
{
    static Timeouts t;
    return t;
}

Limits &limits()
{
    static Limits l;
    return l;
}

QNetworkAccessManager &network()
{
    // Parented to the application so it goes before the event loop does; a
    // test that builds a second application object gets a fresh one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = newNetworkManager(QCoreApplication::instance());
    return *manager;
}

namespace {

class EndingNetworkManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    ~EndingNetworkManager() override
    {
        // The base deletes its replies without finishing them.
        for (QNetworkReply *reply : findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
            if (reply->isRunning())
                reply->abort();
        }
    }
};

} // namespace

QNetworkAccessManager *newNetworkManager(QObject *parent)
{
    return new EndingNetworkManager(parent);
}

namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Errors Qt raises for the HTTP status itself (4xx, 5xx); every other error
// means the exchange did not complete.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    return status >= 400 && int(error) > 200;
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'g', 3); }

} // namespace

QCoro::Task<std::optional<Response>> send(Request request)
{
    QNetworkRequest req{QUrl(request.url)};
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    // The board is spoken to without cookies.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.redirects == Redirects::sameOrigin ? QNetworkRequest::SameOriginRedirectPolicy
                                                                : QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkAccessManager &nam = network();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body.isEmpty() && request.verb == "GET" ? nam.get(req)
                                                        : nam.sendCustomRequest(req, request.verb, request.body));
    QNetworkReply *r = reply.get();
    // Connections made with `context` end with this frame, whatever the reply does later.
    QObject context;
    // Aborts run from a later event: an abort resumes this coroutine, which
    // ends by destroying the timer or context whose signal is still emitting.
    const auto abortLater = [r] { QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection); };

    // A whole-request limit: transfer time-outs only watch for silence.
    bool timedOut = false;
    QTimer timer;
    if (request.timeout) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &context, [&timedOut, abortLater] {
            timedOut = true;
            abortLater();
        });
        timer.start(*request.timeout);
    }

    // The body is drained as it arrives so that an over-size one is stopped
    // at the limit instead of being held in full first.
    const qint64 cap = request.maxBody.value_or(limits().api);
    QByteArray raw;
    bool tooLarge = false;
    const auto overCap = [&tooLarge, &raw, abortLater] {
        if (!tooLarge) {
            tooLarge = true;
            raw.clear();
            abortLater();
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &context, [r, cap, overCap] {
        bool ok = false;
        const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > cap)
            overCap();
    });
    QObject::connect(r, &QNetworkReply::readyRead, &context, [r, cap, &raw, &tooLarge, overCap] {
        const QByteArray chunk = r->readAll();
        if (tooLarge)
            return;
        if (raw.size() + chunk.size() > cap)
            overCap();
        else
            raw += chunk;
    });

    co_await r;
    timer.stop();
    if (timedOut)
        co_return std::nullopt;
    if (tooLarge)
        throw GeneralError(QStringLiteral("応答が大きすぎます（上限 %1 MB）").arg(megabytes(cap)));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error(), status.toInt()))
        throw NetworkError(reply->errorString());
    if (reply->isOpen())
        raw += reply->readAll();
    if (raw.size() > cap)
        throw GeneralError(QStringLiteral("応答が大きすぎます（上限 %1 MB）").arg(megabytes(cap)));

    // A body cut short without a transport error (the peer closed cleanly).
    // Compressed bodies are counted after decompression, so only plain ones
    // can be held against their declared length.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    bool declaredOk = false;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declaredOk);
    if (declaredOk && (encoding.isEmpty() || encoding == "identity") && raw.size() < declared)
        throw NetworkError(QStringLiteral("応答が途中で切れました（%1 / %2 バイト）").arg(raw.size()).arg(declared));

    Response out;
    out.status = status.toInt();
    out.contentType = reply->rawHeader("Content-Type");
    out.raw = std::move(raw);
    out.text = decodeBody(out.raw, out.contentType);
    co_return out;
}

} // namespace http
