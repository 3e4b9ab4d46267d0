/*
 * Implements the search section's state. performSearch stamps the request with a new _generation,
 * marks loading and emits changed, then awaits the API. It applies the answer only if the object
 * still exists and the stamp is still the latest. clearResults also advances the stamp, so answers
 * still in flight are dropped. Failures from the request, parsing or tile refresh are caught,
 * logged and reported through failed.
 */
#include "logic/searchstate.h"

#include "board/apiservice.h"
#include "core/errors.h"
#include "core/json.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lumieSearch, "lumie.search")

QString SearchState::failurePrefix() { return QStringLiteral("検索に失敗しました: "); }

QString SearchState::failedText(const QString &query)
{
    return QStringLiteral("「") + query + QStringLiteral("」を検索できませんでした");
}

QString SearchState::countLine(const QString &query, int totalCount)
{
    return QStringLiteral("「") + query + QStringLiteral("」の検索結果: ") + QString::number(totalCount)
        + QStringLiteral("件");
}

QString SearchState::noMatchText(const QString &query)
{
    return QStringLiteral("「") + query + QStringLiteral("」に該当するトピックがありません");
}

Json SearchState::topicToMap(const Topic &topic)
{
    Json m = Json::object();
    // A topic without an id maps to a JSON null.
    if (topic.id)
        m["id"] = *topic.id;
    else
        m["id"] = nullptr;
    m["title"] = json::toStd(topic.title);
    m["comments"] = topic.comments;
    m["posted_at"] = json::toStd(topic.postedAt);
    m["thumb"] = json::fromOptString(topic.thumb);
    return m;
}

SearchState::SearchState(QObject *parent) : QObject(parent) {}

SearchState::~SearchState() = default;

void SearchState::clearResults()
{
    // Advancing the stamp makes any performSearch still awaiting an answer fail its generation
    // check.
    ++_generation;
    _topics.clear();
    _currentQuery.clear();
    _failedQuery.clear();
    _totalCount = 0;
    _hasMore = false;
    _isLoading = false;
    emit changed();
}

bool SearchState::wantsMore(int distanceToEnd) const
{
    return distanceToEnd <= loadMoreDistance && !_isLoading && _hasMore && !_currentQuery.isEmpty();
}

QCoro::Task<> SearchState::loadMore()
{
    if (_isLoading || !_hasMore || _currentQuery.isEmpty())
        co_return;
    co_await performSearch(_currentQuery, true);
}

QCoro::Task<> SearchState::performSearch(QString query, bool loadMore)
{
    if (query.isEmpty()) {
        _currentPage = 1;
        clearResults();
        co_return;
    }
    QPointer<SearchState> self(this);
    // Captured before the await; compared again once the answer arrives.
    const quint64 generation = ++_generation;
    _isLoading = true;
    if (!loadMore) {
        _currentPage = 1;
        _topics.clear();
        _hasMore = true;
    }
    // After page 3 arrived, a load-more asks for page 4; _currentPage stays 3 until page 4
    // arrives, so a failure asks for 4 again.
    const int page = loadMore ? _currentPage + 1 : 1;
    emit changed();

    QString failure;
    try {
        const Json answer = co_await api_service::searchTopics(query, page);
        if (!self || generation != _generation)
            co_return; // superseded: a newer request owns the screen
        QList<Topic> received;
        // A missing "topics" member counts as an empty page; a member that is not an array throws,
        // and the throw lands in the failure path below.
        if (const Json *list = json::member(answer, "topics")) {
            if (!list->is_array())
                throw TypeError(QStringLiteral("\"topics\" must be an array"));
            for (const Json &element : *list)
                received.append(Topic::fromJson(element));
        }
        const qint64 total = json::optInt(answer, "total_count").value_or(0);

        _currentQuery = query;
        _failedQuery.clear();
        _totalCount = total;
        if (loadMore)
            _topics.append(received);
        else
            _topics = received;
        _currentPage = page;
        // A board that sends an empty page before the total is reached has no more to give.
        _hasMore = !received.isEmpty() && _topics.size() < total;
        _isLoading = false;
        emit changed();
        // An exception here also reaches the handlers below, after the results were already
        // applied.
        co_await _tileController.refreshAll();
    } catch (const LumieError &e) {
        // The message alone: a reader has no use for the kind of exception.
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // An empty failure means success; a superseded request stays silent.
    if (failure.isEmpty() || !self || generation != _generation)
        co_return;
    qCDebug(lumieSearch).noquote() << QStringLiteral("🔍 [_performSearch] ❌ ") + failure;
    _isLoading = false;
    // A failed load-more leaves failedQuery empty, so the results already shown stay under their
    // header.
    if (!loadMore)
        _failedQuery = query;
    emit changed();
    emit failed(failurePrefix() + failure);
}
