// A body's text: decoded by the charset its Content-Type names. Apart from
// http.cpp, whose coroutines clang cannot instrument, so that the fuzzer
// sees what this parsing reaches.
#include "board/http.h"

#include <QLoggingCategory>
#include <QStringDecoder>

Q_DECLARE_LOGGING_CATEGORY(lumieHttp)

namespace http {

namespace {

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

} // namespace http
