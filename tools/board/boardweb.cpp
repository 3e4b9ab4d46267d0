// The demo board's web side: the Drive file, the vote, topic pages, the
// comment form with its confirmation page, pictures and the control endpoints.
#include "boardcontent.h"
#include "boardimages.h"
#include "boardroutes.h"
#include "core/json.h"

#include <QHash>
#include <QStringList>
#include <QUrlQuery>

namespace {

QString escapeHtml(const QString &s) { return s.toHtmlEscaped(); }

// The title is escaped here, but body goes in as given, so callers must escape any user text
// inside it.
QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!doctype html>\n<html lang=\"ja\">\n<head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n%2\n</body>\n</html>\n")
        .arg(escapeHtml(title), body);
}

// One part of a multipart body. isFile is set whenever the part has a filename parameter, even an
// empty one, which is how a file input with no chosen file arrives.
struct FormField {
    QString name;
    QString filename; // set for file inputs, possibly empty
    bool isFile = false;
    QByteArray value;
};

// multipart/form-data as browsers send it; false when the body is not that.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormField> *fields)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return false;
    const qsizetype b = contentType.indexOf("boundary=");
    if (b < 0)
        return false;
    // The offset 9 is the length of "boundary=". For example, `multipart/form-data;
    // boundary="abc"; x=1` leaves `"abc"` after the cut at ';', and then abc once the quotes are
    // removed.
    QByteArray boundary = contentType.mid(b + 9).trimmed();
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0)
        boundary.truncate(semi);
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return false;
    // Each part starts with "--" and the boundary; anything before the first delimiter is skipped.
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    // Each round starts at a delimiter. A following "--" ends the body with success, CRLF starts
    // another part, and anything else rejects the body.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        // A part's value ends at the CRLF before the next delimiter. Its headers must end before
        // that point, or the body is rejected.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headEnd < 0 || next < 0 || headEnd > next)
            return false;
        FormField field;
        // Header lines are split on LF and trimmed, which also drops the CR. Only
        // Content-Disposition is read; its other parameters and all other headers are ignored.
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            if (!l.toLower().startsWith("content-disposition:"))
                continue;
            for (const QByteArray &param : l.split(';')) {
                const QByteArray p = param.trimmed();
                const qsizetype eq = p.indexOf('=');
                if (eq < 0)
                    continue;
                QByteArray v = p.mid(eq + 1);
                if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2)
                    v = v.mid(1, v.size() - 2);
                // Parameter names are compared exactly, so only lower-case name and filename are
                // recognised.
                if (p.left(eq) == "name")
                    field.name = QString::fromUtf8(v);
                else if (p.left(eq) == "filename") {
                    field.filename = QString::fromUtf8(v);
                    field.isFile = true;
                }
            }
        }
        // The +4 skips the blank line that ends the headers. The value keeps its bytes as sent,
        // with no decoding.
        field.value = body.mid(headEnd + 4, next - headEnd - 4);
        // A part without a name rejects the whole body. Parts already appended stay in fields, but
        // the caller gets false.
        if (field.name.isEmpty())
            return false;
        fields->append(field);
        // The +2 steps over the CRLF, so pos lands on the next delimiter for the following round.
        pos = next + 2;
    }
}

// The cache is keyed by path and shared by every caller in the process. Only non-empty renders are
// stored, so an unknown path is rendered again on each request. Once more than 300 entries exist,
// the whole cache is emptied instead of evicting single entries.
QByteArray cachedImage(const QString &path, QByteArray *contentType)
{
    // Rendering and encoding costs a few milliseconds; lists ask for the same thumbnails again.
    struct Entry {
        QByteArray type;
        QByteArray bytes;
    };
    static QHash<QString, Entry> cache;
    if (const auto it = cache.constFind(path); it != cache.constEnd()) {
        *contentType = it->type;
        return it->bytes;
    }
    QByteArray bytes = boardimages::render(path, contentType);
    if (!bytes.isEmpty()) {
        if (cache.size() > 300)
            cache.clear();
        cache.insert(path, {*contentType, bytes});
    }
    return bytes;
}

qint64 topicIdFrom(const QString &segment)
{
    bool ok = false;
    const qint64 id = segment.toLongLong(&ok);
    // Gives -1 for a segment that is not a whole number, e.g. "12x".
    return ok ? id : -1;
}

} // namespace

// path has no query; the query is read again from request.path. The routes are tried in order, and
// the first whose method and shape match gives the answer; anything else gets 404.
DemoBoard::Answer DemoBoard::_routeWeb(const QString &path, const DemoRequest &request)
{
    BoardContent &content = *_content;
    const bool get = request.method == "GET";
    const QUrlQuery query(request.path.contains(QLatin1Char('?')) ? request.path.section(QLatin1Char('?'), 1)
                                                                 : QString());
    const QStringList seg = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // Answers only when export=download and id equals driveFileId(). The body's first line is the
    // API base, followed by a fixed second line.
    if (get && path == QLatin1String("/uc")) {
        if (query.queryItemValue(QStringLiteral("export")) != QLatin1String("download")
            || query.queryItemValue(QStringLiteral("id")) != driveFileId())
            return Answer::notFound();
        const QByteArray text = apiBase().toUtf8() + "\r\nlumie demo board\r\n";
        return {200, QByteArrayLiteral("text/plain; charset=utf-8"), text};
    }

    if (get && path == QLatin1String("/topics/post_value")) {
        bool okValue = false;
        bool okTopic = false;
        const int value = query.queryItemValue(QStringLiteral("value")).toInt(&okValue);
        const qint64 topicId = query.queryItemValue(QStringLiteral("topic_id")).toLongLong(&okTopic);
        const QString commentId = query.queryItemValue(QStringLiteral("comment_id"));
        bool accepted = false;
        // Needs value 0 or 1, a numeric topic_id and a comment_id of the form vbox<number>; for
        // example, vbox17 votes on comment 17. Every rejected case still answers 200, with result
        // false.
        if (okValue && okTopic && (value == 0 || value == 1) && commentId.startsWith(QLatin1String("vbox"))) {
            if (BoardTopic *t = content.topic(topicId))
                accepted = content.vote(*t, commentId.mid(4).toInt(), value);
        }
        return Answer::json(accepted ? QByteArrayLiteral("{\"result\":true}") : QByteArrayLiteral("{\"result\":false}"));
    }

    // Matches /topics/<id>/ only with the trailing slash. Without it the request falls through
    // every other route to 404.
    if (get && seg.size() == 2 && seg[0] == QLatin1String("topics") && path.endsWith(QLatin1Char('/'))) {
        BoardTopic *t = content.topic(topicIdFrom(seg[1]));
        if (!t)
            return Answer::notFound();
        // The count shown is total(), which includes grown comments, while the list below stops
        // after the first 30. Asking for comments builds the topic's list if it has not been built
        // yet.
        QString body = QStringLiteral("<h1>%1</h1>\n<p>%2件のコメント</p>\n<ol>\n").arg(escapeHtml(t->title)).arg(t->total());
        const QList<BoardComment> &all = content.comments(*t);
        for (int i = 0; i < all.size() && i < 30; ++i) {
            // The single arg(no) fills %1 first, so the following call with three arguments fills
            // %2 to %4.
            body += QStringLiteral("<li id=\"comment%1\"><p>%2 %3</p><pre>%4</pre></li>\n")
                        .arg(all[i].no)
                        .arg(escapeHtml(all[i].name), escapeHtml(content.postedText(all[i].postedAt)),
                             escapeHtml(all[i].body));
        }
        return Answer::html(page(t->title, body + QStringLiteral("</ol>")));
    }

    // POST /make_comment/<id>/ takes a multipart form and answers with a confirmation page. POST
    // /make_comment/<id>/post/ takes that page's url-encoded text and adds it to the topic. Both
    // need a known topic and the trailing slash.
    if (request.method == "POST" && seg.size() >= 2 && seg[0] == QLatin1String("make_comment")) {
        BoardTopic *t = content.topic(topicIdFrom(seg[1]));
        if (!t || !path.endsWith(QLatin1Char('/')) || seg.size() > 3)
            return Answer::notFound();
        if (seg.size() == 3 && seg[2] == QLatin1String("post")) {
            // The confirmation page's button: the comment joins the topic.
            const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
            // Browsers send textarea line breaks as CRLF; the board keeps plain line feeds.
            const QString text = form.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                                     .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                     .trimmed();
            // Text that is empty after trimming gets a 400 error page and adds nothing.
            if (text.isEmpty())
                return Answer::html(page(QStringLiteral("エラー"), QStringLiteral("<p>本文が空です。</p>")), 400);
            const int no = content.post(*t, text);
            // topicGrown receives the number that post returned, the same value postComment emits.
            emit topicGrown(t->id, no);
            return Answer::html(page(QStringLiteral("投稿完了"),
                                     QStringLiteral("<h1>投稿しました</h1>\n<p>コメント番号: %1</p>").arg(no)));
        }
        // Any third segment other than post is a 404.
        if (seg.size() == 3)
            return Answer::notFound();
        QList<FormField> fields;
        // The form must be multipart; a body that fails to parse gets a 400 error page.
        if (!parseMultipart(request.header("Content-Type"), request.body, &fields))
            return Answer::html(page(QStringLiteral("エラー"),
                                     QStringLiteral("<p>フォームの形式が正しくありません。</p>")), 400);
        QString text;
        QString rows;
        // Every field becomes a table row, including file inputs, which show their file name or a
        // placeholder. If several fields are named text, the last one goes into the hidden
        // textarea.
        for (const FormField &f : fields) {
            const QString value = f.isFile ? (f.filename.isEmpty() ? QStringLiteral("(ファイルなし)") : f.filename)
                                           : QString::fromUtf8(f.value);
            if (f.name == QLatin1String("text"))
                text = value;
            rows += QStringLiteral("<tr><th>%1</th><td class=\"field\" data-name=\"%1\">%2</td></tr>\n")
                        .arg(escapeHtml(f.name), escapeHtml(value));
        }
        // The form has no enctype, so the browser sends the hidden text url-encoded, which is the
        // shape the /post/ branch parses.
        const QString body =
            QStringLiteral("<h1>投稿内容の確認</h1>\n<p>トピック: %1</p>\n<table>\n%2</table>\n"
                           "<form method=\"POST\" action=\"/make_comment/%3/post/\">\n"
                           "<textarea name=\"text\" style=\"display:none;\">%4</textarea>\n"
                           "<button type=\"submit\">書き込む</button>\n</form>")
                .arg(escapeHtml(t->title), rows)
                .arg(t->id)
                .arg(escapeHtml(text));
        return Answer::html(page(QStringLiteral("投稿内容の確認"), body));
    }

    if (get && seg.size() >= 2 && seg[0] == QLatin1String("img")) {
        QByteArray type;
        // mid(5) removes "/img/", leaving the form boardimages::render expects. A path it does not
        // accept gives empty bytes and a 404.
        const QByteArray bytes = cachedImage(path.mid(5), &type);
        if (bytes.isEmpty())
            return Answer::notFound();
        return {200, type, bytes};
    }

    if (get && path == QLatin1String("/report"))
        return Answer::html(page(QStringLiteral("通報フォーム"),
                                 QStringLiteral("<h1>通報フォーム</h1>\n<p>デモ掲示板の通報フォームです。</p>")));

    // Needs POST and exactly /_control/<what>; other shapes end in 404.
    if (request.method == "POST" && seg.size() == 2 && seg[0] == QLatin1String("_control"))
        return _control(seg[1], request);

    return Answer::notFound();
}

// Manual testing over HTTP: POST /_control/fault {"path", "status", "delay_ms",
// "body": "normal|malformed|wrong_type|empty|custom|drop|cut|oversize", "content_type",
// "custom_body", "times", "body_bytes"}, POST /_control/clear, POST /_control/grow {"topic", "n"}.
DemoBoard::Answer DemoBoard::_control(const QString &what, const DemoRequest &request)
{
    // An empty or blank body counts as an empty object. Parse errors and type errors throw and
    // become a 400 carrying the exception text. An unknown action is a 404.
    Json body = Json::object();
    try {
        if (!request.body.trimmed().isEmpty())
            body = json::parse(request.body);
        json::requireObject(body, "control body");
        if (what == QLatin1String("clear")) {
            clearFaults();
            return Answer::json(QByteArrayLiteral("{\"result\":true}"));
        }
        if (what == QLatin1String("grow")) {
            // n defaults to 1 and must be between 1 and 1000, and topic is required. growTopic
            // ignores an unknown topic id, but the answer is still true.
            const qint64 n = json::optInt(body, "n").value_or(1);
            if (n < 1 || n > 1000)
                return Answer::badRequest("n must be 1 to 1000");
            growTopic(json::reqInt(body, "topic"), int(n));
            return Answer::json(QByteArrayLiteral("{\"result\":true}"));
        }
        if (what == QLatin1String("fault")) {
            // Besides the kinds named above, cut_chunked and cut_unframed are accepted too.
            static const QHash<QString, DemoFault::Body> kinds = {
                {QStringLiteral("normal"), DemoFault::Body::normal},
                {QStringLiteral("malformed"), DemoFault::Body::malformed},
                {QStringLiteral("wrong_type"), DemoFault::Body::wrongType},
                {QStringLiteral("empty"), DemoFault::Body::empty},
                {QStringLiteral("custom"), DemoFault::Body::custom},
                {QStringLiteral("drop"), DemoFault::Body::drop},
                {QStringLiteral("cut"), DemoFault::Body::cut},
                {QStringLiteral("cut_chunked"), DemoFault::Body::cutChunked},
                {QStringLiteral("cut_unframed"), DemoFault::Body::cutUnframed},
                {QStringLiteral("oversize"), DemoFault::Body::oversize},
            };
            DemoFault f;
            const QString kind = json::optString(body, "body").value_or(QStringLiteral("normal"));
            if (!kinds.contains(kind))
                return Answer::badRequest("unknown body kind");
            f.body = kinds.value(kind);
            f.status = int(json::optInt(body, "status", 100, 599).value_or(200));
            f.delayMs = int(json::optInt(body, "delay_ms", 0, 3600000).value_or(0));
            // The default times of -1 keeps the fault until it is cleared, because _takeFault only
            // counts down positive values.
            f.times = int(json::optInt(body, "times", -1, 1000000).value_or(-1));
            f.bodyBytes = json::optInt(body, "body_bytes", 0, 1LL << 30).value_or(0);
            f.customBody = json::optString(body, "custom_body").value_or(QString()).toUtf8();
            f.customContentType = json::optString(body, "content_type").value_or(QString()).toUtf8();
            // path is required. A fault already set on exactly this prefix is replaced.
            setFault(json::reqString(body, "path"), f);
            return Answer::json(QByteArrayLiteral("{\"result\":true}"));
        }
    } catch (const std::exception &e) {
        return Answer::badRequest(QByteArray(e.what()));
    }
    return Answer::notFound();
}
