/*
 * Keeps one topic list screen's rows and loading flags and fills them from the local cache or the
 * board. loadFromCache shows a non-empty cached array at once, else falls through to
 * fetchFromServer. fetchFromServer stores the board's list under the same cache key before showing
 * it, and on failure falls back to the cache and then the notice. Every path that changes the rows
 * emits changed and then has the tile controller re-read its registered tiles. fetchFromServer and
 * updateTopicInList check a QPointer after their awaits and stop touching members once the object
 * is gone.
 */
#include "logic/topicliststate.h"

#include "board/apiservice.h"
#include "core/json.h"
#include "logic/topictiledata.h"
#include "storage/cacheservice.h"
#include "storage/storageapi.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lumieTopicList, "lumie.ui")

QString TopicListState::failureNotice()
{
    return QStringLiteral("データの更新に失敗しました（キャッシュを使用）");
}

TopicListState::TopicListState(const QString &listKind, QObject *parent)
    : QObject(parent), _listKind(listKind),
      _cacheKey(listKind == QLatin1String("new") ? QString(CacheService::topicsNewKey) : QString(CacheService::topicsPopularKey))
{
}

TopicListState::~TopicListState() = default;

// Rebuilds the rows from scratch: a non-array value leaves no rows, and each kept entry is copied
// into its own shared Json, apart from the source list.
void TopicListState::_setTopics(const Json &list)
{
    QList<std::shared_ptr<Json>> topics;
    if (list.is_array()) {
        for (const Json &entry : list) {
            // A row needs a map; anything else in a hand-edited cache file is skipped.
            if (entry.is_object())
                topics.append(std::make_shared<Json>(entry));
        }
    }
    // Assigning a whole new list, rather than editing in place, leaves a list returned earlier by
    // topics() holding its old entries.
    _topics = std::move(topics);
}

void TopicListState::_setFetching(bool fetching)
{
    // Emits fetchingChanged only on a real change, so repeated calls with the same value are
    // silent.
    if (_isFetching == fetching)
        return;
    _isFetching = fetching;
    emit fetchingChanged(fetching);
}

QCoro::Task<> TopicListState::loadFromCache()
{
    QPointer<TopicListState> self(this);
    const Json cached = CacheService::loadList(_cacheKey);
    // An empty cached array counts as no cache, so a first run asks the board instead of showing
    // an empty list.
    if (cached.is_array() && !cached.empty()) {
        _setTopics(cached);
        // The loading flag drops before changed is emitted, so listeners read the finished state.
        _isLoading = false;
        emit changed();
        co_await _tileController.refreshAll();
        co_return;
    }
    co_await fetchFromServer();
}

QCoro::Task<> TopicListState::fetchFromServer()
{
    // A second call while a fetch runs does not wait for the first one's result.
    if (_isFetching)
        co_return;
    QPointer<TopicListState> self(this);
    _setFetching(true);
    // Copied into locals so the logging and cache reads further down never read members after the
    // object may have gone.
    const bool isNew = isNewList();
    const QString key = _cacheKey;
    bool failed = false;
    // The try also covers the tile refresh at its end, so a tile failure after a good fetch takes
    // the same fallback and notice path as a board failure.
    try {
        Json list;
        if (isNew)
            list = co_await api_service::fetchNewTopicsWithCache();
        else
            list = co_await api_service::fetchPopularTopicsWithCache();
        // The watched-topic update and the cache save run before the self check, so the board's
        // list is stored even when the screen closed during the request.
        api_service::updateWatchedTopicsComments(list);
        CacheService::saveList(key, list);
        if (!self)
            co_return;
        // A successful fetch always replaces the rows, even with an empty list.
        _setTopics(list);
        _isLoading = false;
        emit changed();
        co_await _tileController.refreshAll();
    } catch (const std::exception &e) {
        qCDebug(lumieTopicList) << "⚠️ [fetchFromServer]" << key << e.what();
        failed = true;
    }
    // The fallback awaits, which a catch block cannot.
    if (failed) {
        try {
            // A cache read that throws lands in the catch below, which clears the fetching flag
            // before rethrowing so a later reload is not refused.
            const Json cached = CacheService::loadList(key);
            if (!self)
                co_return;
            if (_topics.isEmpty() && cached.is_array() && !cached.empty())
                _setTopics(cached);
            // changed is emitted even when no row was replaced, so the view leaves its loading
            // state.
            _isLoading = false;
            emit changed();
        } catch (...) {
            if (self)
                _setFetching(false);
            throw;
        }
        // The tiles re-read the store, which can fail as the fetch did (a
        // database another process holds locked answers after 5 s with an
        // error): the failure is still told, never swallowed with it.
        try {
            co_await _tileController.refreshAll();
        } catch (const std::exception &e) {
            qCDebug(lumieTopicList) << "⚠️ [fetchFromServer] tiles not refreshed" << key << e.what();
        }
        // The notice is awaited, so the fetching flag stays set until the notice has gone; with no
        // notice set, only the log records the failure.
        if (self && _notice)
            co_await _notice(failureNotice());
    }
    // Cleared last on every path that completes normally; no signal is sent once the object is
    // gone.
    if (self)
        _setFetching(false);
}

QCoro::Task<> TopicListState::onAfterPopFromTile(int index, qint64 id)
{
    co_await updateTopicInList(index, id);
}

QCoro::Task<> TopicListState::updateTopicInList(int index, qint64 id)
{
    QPointer<TopicListState> self(this);
    try {
        const auto row = api_service::getTopicMetaFromDb(id);
        if (!self)
            co_return;
        int at = -1;
        // The given index is used only if that row still shows the topic; otherwise a linear
        // search by id finds it, for example after a reload reordered the list.
        if (index >= 0 && index < _topics.size() && topictile::topicId(*_topics[index]) == id) {
            at = index;
        } else {
            for (int i = 0; i < _topics.size(); ++i) {
                if (topictile::topicId(*_topics[i]) == id) {
                    at = i;
                    break;
                }
            }
        }
        // Nothing changes when the topic has left the list or the store has no row for it, but the
        // tiles still refresh.
        if (at >= 0 && row) {
            // The fields are written into a fresh copy that is swapped in, leaving the Json object
            // others already hold unchanged.
            auto copy = std::make_shared<Json>(*_topics[at]);
            // A stored field is copied under the row's name only when present and not null, so a
            // missing value keeps the row's own; the store's total becomes the row's comments.
            const auto put = [&](const char *from, const char *to) {
                const auto v = row->find(from);
                if (v != row->end() && !v->is_null())
                    (*copy)[to] = *v;
            };
            put("total", "comments");
            put("posted_at", "posted_at");
            put("thumb", "thumb");
            auto topics = _topics;
            topics[at] = copy;
            _topics = std::move(topics);
            emit changed();
        }
        co_await _tileController.refreshAll();
    } catch (const std::exception &e) {
        qCDebug(lumieTopicList) << "⚠️ [_updateTopicInList] id=" << id << e.what();
    }
}

// After the watched entry and the stored comments are deleted, every registered tile re-reads its
// stored state so it shows the topic as no longer kept.
QCoro::Task<> TopicListState::removeCommentsCache(qint64 id)
{
    api_service::removeWatchedTopicId(id);
    api_service::deleteTopicComments(id);
    co_await _tileController.refreshAll();
}
