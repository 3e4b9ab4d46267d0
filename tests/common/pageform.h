/*
 * The helpers in this file parse and submit HTML forms for tests. readPageForm turns the first
 * form of a page into a PageForm, and submitPageForm posts that form's fields to its action as
 * multipart data and returns the body of the reply. echoedFields reads the name and value cells of
 * the board's answer page, and confirmOnBoard re-reads a confirmation page and posts its fields
 * URL-encoded, resolved against a given origin. decodeCharacterReferences is shared by attribute
 * values, textarea contents and echoed cells. Each submission uses its own QNetworkAccessManager.
 */
#pragma once
// Stands in for the browser in the hand-off tests: reads the form of a post
// page the way a browser parses it (a textarea's content runs to the first
// "</textarea", character references decoded, one leading line break
// dropped), submits it as multipart form data like a browser (textarea line
// breaks sent as CRLF, an empty file field), and reads back the fields the
// demo board's answer page echoes.
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <memory>

namespace testing_support {

// Fields keep their order in the document; value() returns the first field with that name, or an
// empty string when none exists.
struct PageForm {
    QString action;
    QString method;
    QString enctype;
    struct Field {
        QString name;
        QString type; // "textarea", "hidden", "file", ...
        QString value;
    };
    QList<Field> fields;
    QString value(const QString &name) const
    {
        for (const Field &f : fields)
            if (f.name == name)
                return f.value;
        return {};
    }
};

inline QString decodeCharacterReferences(const QString &text)
{
    // Only these five names and numeric references are decoded; other sequences such as "&nbsp;"
    // stay as written, so "&lt;&#x41;&#66;&nbsp;" becomes "<AB&nbsp;".
    static const QRegularExpression ref(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|amp|lt|gt|quot|apos);"));
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the plain text between the previous reference and this one.
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else if (name.startsWith(QLatin1String("#x")))
            out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(name.mid(2).toUInt(nullptr, 16))}.data(), 1);
        else
            out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(name.mid(1).toUInt())}.data(), 1);
        // The text after the last reference is appended once the loop ends.
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

inline QString attribute(const QString &tag, const QString &name)
{
    // Needs whitespace before the name and double quotes around the value, so ` data-name="x"`
    // does not match name and single-quoted values give an empty string.
    const QRegularExpression re(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(name));
    const auto m = re.match(tag);
    return m.hasMatch() ? decodeCharacterReferences(m.captured(1)) : QString();
}

inline PageForm readPageForm(const QString &page)
{
    PageForm form;
    // Only the first form tag is used, matched case-sensitively; without one, an empty PageForm is
    // returned.
    const auto formTag = QRegularExpression(QStringLiteral("<form\\b[^>]*>")).match(page);
    if (!formTag.hasMatch())
        return form;
    form.action = attribute(formTag.captured(0), QStringLiteral("action"));
    form.method = attribute(formTag.captured(0), QStringLiteral("method"));
    form.enctype = attribute(formTag.captured(0), QStringLiteral("enctype"));
    // A missing "</form>" gives -1, and mid then takes the rest of the page.
    const qsizetype end = page.indexOf(QLatin1String("</form>"), formTag.capturedEnd());
    const QString body = page.mid(formTag.capturedEnd(), end - formTag.capturedEnd());
    static const QRegularExpression element(QStringLiteral("<(textarea|input)\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = element.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        PageForm::Field f;
        f.name = attribute(m.captured(0), QStringLiteral("name"));
        if (m.captured(1).toLower() == QLatin1String("textarea")) {
            f.type = QStringLiteral("textarea");
            // A textarea's content ends at the first "</textarea", compared without case, whatever
            // it contains.
            const qsizetype close = body.indexOf(QLatin1String("</textarea"), m.capturedEnd(), Qt::CaseInsensitive);
            QString raw = body.mid(m.capturedEnd(), close - m.capturedEnd());
            // Only one leading line feed is dropped, so "\n\nx" becomes "\nx".
            if (raw.startsWith(QLatin1Char('\n')))
                raw.remove(0, 1);
            f.value = decodeCharacterReferences(raw);
        } else {
            f.type = attribute(m.captured(0), QStringLiteral("type"));
            f.value = attribute(m.captured(0), QStringLiteral("value"));
        }
        form.fields.append(f);
    }
    return form;
}

// Submits the form and answers the page the board returned.
inline QCoro::Task<QString> submitPageForm(PageForm form)
{
    QNetworkAccessManager nam;
    // Allocated on the heap because the post reads it until the reply finishes; it is parented to
    // the reply below so it is deleted along with it.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const PageForm::Field &f : std::as_const(form.fields)) {
        QHttpPart part;
        if (f.type == QLatin1String("file")) {
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"\"").arg(f.name));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        } else {
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(f.name));
            QString value = f.value;
            // CRLF is first reduced to LF so existing pairs do not become CR CR LF, then every LF
            // becomes CRLF: "a\r\nb\nc" becomes "a\r\nb\r\nc".
            if (f.type == QLatin1String("textarea"))
                value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            part.setBody(value.toUtf8());
        }
        multi->append(part);
    }
    // The action is used as given, unlike confirmOnBoard, which resolves it against an origin.
    QNetworkRequest request{QUrl(form.action)};
    // The deleter schedules deleteLater, so the reply is released whenever the coroutine ends.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(nam.post(request, multi),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    multi->setParent(reply.get());
    // If the reply has not finished within 20 seconds, the coroutine carries on and returns
    // whatever had been read.
    co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(20));
    co_return QString::fromUtf8(reply->readAll());
}

// The fields the board's confirmation page lists: name → value.
inline QList<QPair<QString, QString>> echoedFields(const QString &page)
{
    QList<QPair<QString, QString>> out;
    // A lazy match together with dot-matches-all lets a cell span lines while each match stops at
    // its own "</td>".
    static const QRegularExpression cell(QStringLiteral("<td class=\"field\" data-name=\"([^\"]*)\">(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = cell.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        out.append({decodeCharacterReferences(m.captured(1)), decodeCharacterReferences(m.captured(2))});
    }
    return out;
}

} // namespace testing_support

namespace testing_support {

// Presses the confirmation page's button: its form (relative action,
// urlencoded) sent to `origin`; answers the board's page.
inline QCoro::Task<QString> confirmOnBoard(QString confirmationPage, QUrl origin)
{
    const PageForm form = readPageForm(confirmationPage);
    QUrlQuery query;
    for (const PageForm::Field &f : form.fields)
        query.addQueryItem(f.name, QString::fromUtf8(QUrl::toPercentEncoding(f.value)));
    QNetworkAccessManager nam;
    // The confirmation form's action is relative, so it is resolved against the board's origin.
    QNetworkRequest request(origin.resolved(QUrl(form.action)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        nam.post(request, query.toString(QUrl::FullyEncoded).toUtf8()), [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(20));
    co_return QString::fromUtf8(reply->readAll());
}

} // namespace testing_support
