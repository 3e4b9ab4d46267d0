#include "board/http.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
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

QNetworkAccessManager &network()
{
    // Parented to the application so it goes before the event loop does; a
    // test that builds a second application object gets a fresh one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

QByteArray charsetOf(const QByteArray &contentType, QByteArray *mime)
{
    const QList<QByteArray> parts = contentType.split(';');
    *mime = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

QString decodeBody(const QByteArray &raw, const QByteArray &contentType)
{
    QByteArray mime;
    const QByteArray charset = charsetOf(contentType, &mime);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(raw);
        qCDebug(lumieHttp).noquote() << QStringLiteral("⚠️ 未知の charset: %1").arg(QString::fromLatin1(charset));
    }
    if (mime == "application/json")
        return QString::fromUtf8(raw);
    return QString::fromLatin1(raw);
}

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

    // A whole-request limit: transfer time-outs only watch for silence.
    bool timedOut = false;
    QTimer timer;
    if (request.timeout) {
        timer.setSingleShot(true);
        QNetworkReply *r = reply.get();
        QObject::connect(&timer, &QTimer::timeout, r, [r, &timedOut] {
            timedOut = true;
            // Aborting from a later event: the abort resumes this coroutine,
            // which ends by destroying the timer that is still emitting here.
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        timer.start(*request.timeout);
    }

    co_await reply.get();
    timer.stop();
    if (timedOut)
        co_return std::nullopt;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw GeneralError(reply->errorString());

    Response out;
    out.status = status.toInt();
    out.contentType = reply->rawHeader("Content-Type");
    if (reply->isOpen())
        out.raw = reply->readAll();
    out.text = decodeBody(out.raw, out.contentType);
    co_return out;
}

} // namespace http
