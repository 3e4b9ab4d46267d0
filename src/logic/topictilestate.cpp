/*
 * Keeps one tile's view of its topic in step with local storage. The constructor reads the shown
 * values from the shared topic map, registers with the controller and starts a refresh that nobody
 * awaits. A refresh, alone or batched through refreshTogether, merges stored rows into the shared
 * map, reads which topics have stored comments and their saved positions, pauses once, and only
 * then writes the results onto tiles still showing the same topic. setTopic swaps the map and
 * picks a reset, a refresh or neither. startOpeningIfUncached polls storage, and _pollRun lets a
 * newer poll end an older one; the widget learns of changes through changed().
 */
#include "logic/topictilestate.h"

#include "core/json.h"
#include "logic/pause.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lumieTile, "lumie.tile")

namespace {
// Runs a task nobody awaits; its failure is only logged.
QCoro::Task<> detached(QCoro::Task<> task, const char *where)
{
    // Failures derived from std::exception end here with a debug log, so none reaches the code
    // that started the task.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieTile) << "⚠️" << where << "failed:" << e.what();
    }
}
} // namespace

TopicTileState::Timing &TopicTileState::timing()
{
    // One instance is shared by every tile, made on first call; tests change its fields through
    // the returned reference.
    static Timing t;
    return t;
}

TopicTileState::TopicTileState(std::shared_ptr<Json> topic, TopicTileController *controller, QObject *parent)
    : QObject(parent), _topic(topic ? std::move(topic) : std::make_shared<Json>(Json::object())), _controller(controller)
{
    // The shown values must be set before the first paint, which can come before the refresh ends.
    _readShown();
    if (_controller)
        _controller->registerTile(this);
    detached(refreshCacheState(), "[refreshCacheState]");
}

// The count, the posting text and its date are parsed here once, so displayData reads no JSON at
// each paint.
void TopicTileState::_readShown()
{
    _count = topictile::commentCount(*_topic);
    _posted = topictile::postedText(*_topic);
    _postedDay = topictile::postedDay(_posted);
}

TopicTileState::~TopicTileState()
{
    if (_controller)
        _controller->unregisterTile(this);
}

qint64 TopicTileState::topicId() const { return topictile::topicId(*_topic); }
QString TopicTileState::title() const { return topictile::title(*_topic); }
QString TopicTileState::thumb() const { return topictile::thumb(*_topic); }

TopicTileDisplayData TopicTileState::displayData(const QDateTime &now) const
{
    return topictile::calculateDisplayData(_isCached, _savedNo, _count, _posted, _postedDay, now);
}

// The raw text of "comments", used only to compare before and after a swap: the number 57 and the
// string "57" both give "57", so a change of type alone is not a change.
static QString commentsText(const Json &topic)
{
    if (!topic.is_object())
        return {};
    const auto it = topic.find("comments");
    if (it == topic.end())
        return {};
    return it->is_string() ? json::toQString(it->get<std::string>()) : json::toQString(it->dump());
}

void TopicTileState::setTopic(std::shared_ptr<Json> topic)
{
    if (!topic)
        return;
    // Both are read before the swap, because _topic is replaced below.
    const qint64 oldId = topicId();
    const QString oldComments = commentsText(*_topic);
    _topic = std::move(topic);
    _readShown();
    if (topicId() != oldId) {
        // The old topic's stored state must not show on the new one while its refresh runs.
        _isCached = false;
        _savedNo = 0;
        _hasDraft = false;
        emit changed();
        detached(refreshCacheState(), "[refreshCacheState]");
    } else if (commentsText(*_topic) != oldComments) {
        emit changed();
        detached(refreshCacheState(), "[refreshCacheState]");
    } else {
        emit changed(); // same values, but a title may have been edited
    }
}

QCoro::Task<> TopicTileState::refreshCacheState()
{
    QList<TopicTileState *> self;
    self.append(this);
    co_await refreshTogether(std::move(self));
}

// The writes land in the map shared with the screen's list. A null "total" leaves "comments"
// alone, and an empty stored text never blanks what the board sent.
void TopicTileState::_takeStoredRow(const Json &row)
{
    Json &topic = *_topic;
    if (!topic.is_object())
        return;
    const auto total = row.find("total");
    if (total != row.end() && !total->is_null())
        topic["comments"] = *total;
    for (const char *key : {"posted_at", "thumb"}) {
        const auto v = row.find(key);
        if (v != row.end() && v->is_string() && !v->get<std::string>().empty())
            topic[key] = *v;
    }
    _readShown();
    emit changed();
}

// Runs in three steps: stored rows, cached ids and saved positions, then a single pause before
// anything is applied.
QCoro::Task<> TopicTileState::refreshTogether(QList<TopicTileState *> tiles)
{
    struct Read {
        QPointer<TopicTileState> tile;
        qint64 id = 0;
        bool cached = false;
        qint64 saved = 0;
    };
    std::vector<Read> reads;
    QList<qint64> ids;
    for (TopicTileState *tile : tiles) {
        if (!tile)
            continue;
        tile->_readShown(); // the screen may have written new counts into the shared map
        reads.push_back({tile, tile->topicId()});
        ids.append(tile->topicId());
    }
    // With no live tile, neither query is made.
    if (reads.empty())
        co_return;
    try {
        const QHash<qint64, Json> rows = api_service::getTopicMetasFromDb(ids);
        for (const Read &r : reads) {
            const auto row = rows.constFind(r.id);
            if (row != rows.cend() && r.tile)
                r.tile->_takeStoredRow(*row);
        }
    } catch (const std::exception &e) {
        // The stored rows only improve what the board sent; without them the tiles still work.
        qCDebug(lumieTile) << "⚠️ [refreshCacheState] stored rows unreadable:" << e.what();
    }

    // This read is outside the try, so its failure reaches the caller.
    const QSet<qint64> cached = api_service::cachedTopicIdsInDb(ids);
    for (Read &r : reads) {
        r.cached = cached.contains(r.id);
        if (r.cached) {
            // A negative stored position reads as 0; an uncached topic keeps 0.
            const qint64 stored = CacheService::getPrefs().getInt(PrefKeys::scroll(r.id)).value_or(0);
            r.saved = std::max<qint64>(stored, 0);
        }
    }
    // pauseFor gets the first tile still alive; with none, owner stays null.
    QPointer<const QObject> owner;
    for (const Read &r : reads)
        if (r.tile && !owner)
            owner = r.tile.data();
    co_await pauseFor(owner, timing().refreshPause);
    for (const Read &r : reads) {
        // A tile may show another topic by now (a recycled row): what was read
        // for the old one must not land on it.
        if (!r.tile || r.tile->topicId() != r.id)
            continue;
        r.tile->_isCached = r.cached;
        r.tile->_savedNo = r.saved;
        // The draft flag is read after the pause, when it is applied.
        r.tile->_hasDraft = CacheService::hasDraft(r.id);
        emit r.tile->changed();
    }
}

void TopicTileState::startOpeningIfUncached()
{
    if (_isCached)
        return;
    _isOpening = true;
    emit changed();
    detached(pollForCache(), "[pollForCache]");
}

// Each call raises _pollRun; an older loop sees the mismatch after its next pause and stops. With
// the defaults it waits at most 20 × 500 ms = 10 s.
QCoro::Task<> TopicTileState::pollForCache()
{
    QPointer<TopicTileState> self(this);
    const int run = ++_pollRun;
    const Timing t = timing();
    for (int i = 0; i < t.pollAttempts; ++i) {
        co_await pauseFor(this, t.pollInterval);
        // The tile may have been destroyed during the pause; members must not be touched then.
        if (!self)
            co_return;
        if (run != _pollRun)
            co_return; // a later click waits instead
        if (api_service::hasCachedCommentsInDb(topicId())) {
            _isOpening = false;
            emit changed();
            // The comments are stored now; the refresh brings in the cached flag, saved position
            // and draft.
            co_await refreshCacheState();
            co_return;
        }
    }
    // When the attempts run out, only the latest live run turns the spinner off.
    if (self && run == _pollRun) {
        _isOpening = false;
        emit changed();
    }
}
