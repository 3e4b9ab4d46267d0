/*
 * Implements the api_service requests. Every GET passes through _fetchJson: it checks the URL,
 * sends the request with http::send, turns a missing response or a non-200 status into an error,
 * and parses the body as JSON. _fetchList and _fetchMap then add a shape check on the result.
 * Topic lists and comment pages are written to AppDatabase before they are returned, and comment
 * pages and metadata updates raise historyUpdateNotifier. The base URL is copied once from
 * AppConfig and reused until resetApiBase. rateComment goes to the web origin instead of the API
 * base, and turns every failure into false.
 */
#include "board/apiservice.h"
#include "storage/storageapi.h"

#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QUrl>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lumieApi, "lumie.api")

namespace api_service {

namespace {

std::optional<QString> &baseCopy()
{
    // Function-local static: created on first use and empty until the first apiBase() call fills
    // it.
    static std::optional<QString> copy;
    return copy;
}

QString errorText(const std::exception &e)
{
    // LumieError subclasses give their text through display(); any other exception falls back to
    // what(), read as UTF-8.
    if (const auto *lumie = dynamic_cast<const LumieError *>(&e))
        return lumie->display();
    return QString::fromUtf8(e.what());
}

QString kindName(const Json &value) { return QString::fromLatin1(value.type_name()); }

} // namespace

QString apiBase()
{
    auto &copy = baseCopy();
    // AppConfig::apiBase raises StateError before start-up has assigned a base. Nothing is cached
    // in that case, so the next call tries again.
    if (!copy)
        copy = AppConfig::apiBase();
    return *copy;
}

void resetApiBase() { baseCopy().reset(); }

QString encodeUriComponent(const QString &text)
{
    // toPercentEncoding already leaves letters, digits and -._~ alone.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

// A failing server is, for whoever waits on it, as good as unreachable.
[[noreturn]] static void throwForStatus(const QString &message, int status)
{
    // Example: status 503 or 429 raises NetworkError, while 404 or 403 raises GeneralError.
    if (status >= 500 || status == 429)
        throw NetworkError(message);
    throw GeneralError(message);
}

QCoro::Task<Json> _fetchJson(const QString &url)
{
    const QUrl parsed(url);
    // Catches, for instance, an empty base that would give a bare "/topics/new", before anything
    // is sent.
    if (parsed.scheme().isEmpty() || parsed.host().isEmpty())
        throw StateError(QStringLiteral("API URLが空または不正です: ") + url);
    qCDebug(lumieApi).noquote() << QStringLiteral("📡 APIリクエスト: ") + url;

    http::Request request;
    request.url = url;
    request.timeout = http::timeouts().api;
    const std::optional<http::Response> response = co_await http::send(request);
    // http::send answering an empty optional is treated as a time-out.
    if (!response)
        throw NetworkError(QStringLiteral("タイムアウト: API応答がありません"));
    if (response->status != 200)
        throwForStatus(QStringLiteral("API Error: ") + QString::number(response->status), response->status);
    // Parse failures from json::parse go to the caller unchanged.
    co_return json::parse(response->text);
}

QCoro::Task<Json> _fetchList(const QString &url)
{
    Json value = co_await _fetchJson(url);
    if (!value.is_array())
        throw TypeError(QStringLiteral("JSON array expected, got %1: %2").arg(kindName(value), url));
    co_return value;
}

QCoro::Task<Json> _fetchMap(const QString &url)
{
    Json value = co_await _fetchJson(url);
    if (!value.is_object())
        throw TypeError(QStringLiteral("JSON object expected, got %1: %2").arg(kindName(value), url));
    co_return value;
}

void _upsertTopicsFromApi(const Json &topics)
{
    // The same write-back the topic view uses to record counts: full rows for
    // elements with a title, count-only updates (never inserts) for the rest.
    updateWatchedTopicsComments(topics);
}

QCoro::Task<Json> fetchNewTopicsWithCache()
{
    Json list = co_await _fetchList(apiBase() + QStringLiteral("/topics/new"));
    // The list is stored before it is returned, so a failing database write means the caller gets
    // no list.
    _upsertTopicsFromApi(list);
    co_return list;
}

QCoro::Task<Json> fetchPopularTopicsWithCache()
{
    Json list = co_await _fetchList(apiBase() + QStringLiteral("/topics/popular"));
    _upsertTopicsFromApi(list);
    co_return list;
}

QCoro::Task<Json> searchTopics(const QString &keyword, int page)
{
    try {
        // As a path segment "." and ".." are steps that the network layer
        // collapses (it decodes "%2E" first), so the request would reach
        // another address: such a keyword is refused instead of sent.
        if (keyword == QLatin1String(".") || keyword == QLatin1String(".."))
            throw GeneralError(QStringLiteral("キーワード「") + keyword + QStringLiteral("」は検索できません"));
        // Example: keyword "a b" on page 1 gives ".../search/a%20b".
        QString url = apiBase() + QStringLiteral("/search/") + encodeUriComponent(keyword);
        // Page 1, 0 or a negative page sends no page segment, so all of them request the first
        // page.
        if (page > 1)
            url += QLatin1Char('/') + QString::number(page);
        co_return co_await _fetchMap(url);
    } catch (const std::exception &e) {
        qCDebug(lumieApi).noquote() << QStringLiteral("🔍 [searchTopics] ❌ Error: ") + errorText(e);
        throw;
    }
}

QCoro::Task<Json> fetchCommentsWithPagination(qint64 topicId, int limit, qint64 offset, bool old)
{
    // The common first request (offset 0, limit 500) is the short form.
    QString url = apiBase() + QStringLiteral("/topic/") + QString::number(topicId);
    // Example: offset 0 with limit 500 gives "/topic/42"; offset 500 with limit 500 gives
    // "/topic/42/500"; offset 0 with limit 100 gives "/topic/42/0/100". Limit is the third
    // segment, so the offset is always written whenever a limit is.
    if (offset > 0 || limit != 500)
        url += QLatin1Char('/') + QString::number(offset);
    if (limit != 500)
        url += QLatin1Char('/') + QString::number(limit);
    if (old)
        url += QStringLiteral("?old=true");

    Json page = co_await _fetchMap(url);
    // Checked before any field is read, so the get<qint64>() and get<std::string>() calls below
    // meet the types they expect.
    _validateCommentPage(page);
    const Json &comments = page["comments"];
    const qint64 total = page["total"].get<qint64>();
    const QString title = json::toQString(page["title"].get<std::string>());
    qCDebug(lumieApi).noquote() << QStringLiteral("💬 [fetchCommentsWithPagination] topicId=%1 offset=%2 limit=%3 comments=%4 total=%5")
                                       .arg(topicId)
                                       .arg(offset)
                                       .arg(limit)
                                       .arg(qsizetype(comments.size()))
                                       .arg(total);
    // A missing "posted_at" becomes an empty string, and the empty string keeps the stored posting
    // time untouched.
    const QString postedAt = json::optString(page, "posted_at").value_or(QString());
    const std::optional<QString> thumb = json::optString(page, "thumb");

    QList<CommentsCompanion> rows;
    rows.reserve(qsizetype(comments.size()));
    // Every element is converted before the database is touched, so a TypeError from one element
    // leaves all rows unwritten.
    for (const Json &element : comments)
        rows.append(_commentRowFromApi(topicId, element));

    TopicsCompanion topic;
    topic.id = topicId;
    topic.title = title;
    topic.commentCount = total;
    if (!postedAt.isEmpty())
        topic.postedAt = postedAt;
    if (thumb)
        topic.thumbnail = *thumb;
    topic.fetchedAt = QDateTime::currentDateTime();

    AppDatabase &db = AppDatabase::shared();
    // Comments and the topic's count go in one transaction, so the stored total and the stored
    // comments change together.
    db.transaction([&] {
        if (!rows.isEmpty())
            db.upsertComments(rows);
        db.updateTopics(QList<TopicsCompanion>{topic}); // a topic without a row gets none
    });
    // Raised after the transaction, so listeners read the committed rows.
    historyUpdateNotifier().raise();

    // The answer is rebuilt instead of passed through: "posted_at" is an empty string when absent,
    // "thumb" is null when absent, and the request's offset and limit are echoed back.
    Json result = Json::object();
    result["comments"] = comments;
    result["total"] = total;
    result["posted_at"] = json::toStd(postedAt);
    result["thumb"] = json::fromOptString(thumb);
    result["title"] = json::toStd(title);
    result["offset"] = offset;
    result["limit"] = limit;
    co_return result;
}

QCoro::Task<Json> fetchTopicMeta(qint64 topicId)
{
    // Asks the metadata endpoint for the single id, with offset 0 and limit 1.
    Json body = Json::object();
    body["ids"] = Json::array();
    body["ids"].push_back(topicId);
    body["offset"] = 0;
    body["limit"] = 1;

    http::Request request;
    request.verb = "POST";
    request.url = apiBase() + QStringLiteral("/topics/meta");
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = json::dump(body);
    request.timeout = http::timeouts().meta;

    const std::optional<http::Response> response = co_await http::send(request);
    if (!response)
        throw NetworkError(QStringLiteral("タイムアウト: 30秒以内に応答なし"));
    if (response->status != 200)
        throwForStatus(QStringLiteral("fetchTopicMeta failed: ") + QString::number(response->status), response->status);

    const Json decoded = json::parse(response->text);
    json::requireObject(decoded, "topic metadata response");
    const Json *topics = json::member(decoded, "topics");
    // A "topics" member of another type raises TypeError; an absent or empty one raises
    // GeneralError.
    if (topics && !topics->is_array())
        throw TypeError(QStringLiteral("\"topics\" must be an array, got %1").arg(kindName(*topics)));
    if (!topics || topics->empty())
        throw GeneralError(QStringLiteral("fetchTopicMeta empty result for id=") + QString::number(topicId));
    // Only the first element is returned; it must be an object.
    const Json &first = topics->front();
    json::requireObject(first, "topic metadata");
    co_return first;
}

QCoro::Task<Json> fetchCommentThread(qint64 topicId, qint64 no)
{
    co_return co_await _fetchMap(apiBase() + QStringLiteral("/comment/") + QString::number(topicId) + QLatin1Char('/')
                                 + QString::number(no));
}

QCoro::Task<bool> rateComment(qint64 topicId, const QString &commentId, int value)
{
    http::Request request;
    // The identifier is text from the caller: escaped so it stays one query value.
    request.url = BoardConfig::shared().webOrigin + QStringLiteral("/topics/post_value?value=") + QString::number(value)
        + QStringLiteral("&topic_id=") + QString::number(topicId) + QStringLiteral("&comment_id=")
        + encodeUriComponent(commentId);
    request.headers.append({QByteArrayLiteral("accept"), QByteArrayLiteral("application/json, text/plain, */*")});
    request.headers.append({QByteArrayLiteral("user-agent"),
                            QByteArrayLiteral("Mozilla/5.0 (Linux; Android) AppleWebKit/537.36 (KHTML, like Gecko) "
                                              "Chrome/141.0.0.0 Safari/537.36")});

    std::optional<http::Response> response;
    // Transport exceptions are logged and turned into false, so this coroutine does not raise.
    try {
        response = co_await http::send(request);
    } catch (const std::exception &e) {
        qCDebug(lumieApi).noquote() << QStringLiteral("⭐ [rateComment] ❌ Error: ") + errorText(e);
        co_return false;
    }
    if (!response || response->status != 200)
        co_return false;
    // A 200 with an empty body counts as accepted.
    if (response->raw.isEmpty())
        co_return true;
    Json decoded;
    try {
        decoded = json::parse(response->text);
    } catch (const FormatError &) {
        co_return true; // not JSON: the board took the vote and answered a page
    }
    // Valid JSON that is not an object counts as accepted. An object needs "result": true; a
    // missing "result" or {"result": false} gives false.
    if (!decoded.is_object())
        co_return true;
    const auto it = decoded.find("result");
    co_return it != decoded.end() && it->is_boolean() && it->get<bool>();
}

bool updateWatchedTopicFromMeta(const Json &meta)
{
    json::requireObject(meta, "topic metadata");
    const qint64 id = json::reqInt(meta, "id");
    // A missing "total" reads as 0, and any stored count of 0 or more then returns false at the
    // count check below.
    const qint64 total = json::optCount(meta, "total").value_or(0);
    const std::optional<QString> thumb = json::optString(meta, "thumb");
    const std::optional<QString> postedAt = json::optString(meta, "posted_at");

    AppDatabase &db = AppDatabase::shared();
    const std::optional<TopicEntry> row = db.getTopic(id);
    // Only rows with a last-viewed time belong to the history; other rows and unknown ids are left
    // alone.
    if (!row || !row->lastViewedAt)
        return false; // not in the history
    // Example: a stored count of 120 with a total of 118 or 120 returns false; a total of 125
    // writes 125.
    if (row->commentCount >= total)
        return false; // a total that went down is never written
    TopicsCompanion change;
    change.id = id;
    change.commentCount = total;
    if (postedAt)
        change.postedAt = *postedAt;
    if (thumb)
        change.thumbnail = *thumb;
    change.fetchedAt = QDateTime::currentDateTime();
    db.updateTopics(QList<TopicsCompanion>{change});
    historyUpdateNotifier().raise();
    return true;
}

void updateClippedCommentStats(qint64 topicId, qint64 no, int plus, int minus, const QList<qint64> &anchors,
                               const QList<qint64> &reverseAnchors)
{
    CommentsCompanion change;
    change.topicId = topicId;
    change.number = no;
    change.plus = plus;
    change.minus = minus;
    change.anchors = anchors;
    change.reverseAnchors = reverseAnchors;
    AppDatabase::shared().updateComments(QList<CommentsCompanion>{change});
}

} // namespace api_service
