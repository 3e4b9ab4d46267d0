/*
 * Holds the watched-topic list and runs the check of each watched topic for new comments.
 * loadWatchedTopics reads the store newest first and refreshes the tiles; calls arriving during a
 * read are folded into one further pass. A check goes _runAndClear → _runLoop → _checkOne over a
 * copy of the list: each topic not too old is asked for its meta, its entry takes the new count
 * and title, the growth is reported and signalled, a pause follows, and the list is read again at
 * the end. A QPointer on this is checked after each await, so the object may be destroyed while a
 * task is suspended.
 */
#include "logic/favoritesstate.h"
#include "logic/pause.h"

#include "board/apiservice.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/topictiledata.h"
#include "logic/watchedtopics.h"
#include "storage/storageapi.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lumieHistory, "lumie.history")

namespace {
// Awaits a task that nothing else awaits; a std::exception it throws is logged with `where` and
// goes no further.
QCoro::Task<> detached(QCoro::Task<> task, const char *where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCDebug(lumieHistory) << "⚠️" << where << e.what();
    }
}

QString textOr(const Json &object, const char *key, const QString &fallback)
{
    const Json *v = json::member(object, key);
    // A missing or non-string member gives the fallback.
    return v && v->is_string() ? json::toQString(v->get<std::string>()) : fallback;
}
} // namespace

FavoritesState::FavoritesState(QObject *parent) : QObject(parent)
{
    // Every history notification reads the list again, in a task nobody awaits.
    _historySubscription = historyUpdateNotifier().listen([this] {
        detached(loadWatchedTopics(), "[_loadWatchedTopics]");
    });
}

FavoritesState::~FavoritesState() = default;

void FavoritesState::_setProgress(const QString &text)
{
    // An unchanged text emits nothing.
    if (_progressText == text)
        return;
    _progressText = text;
    emit progressChanged(text);
}

QCoro::Task<> FavoritesState::loadWatchedTopics()
{
    // A call during a read asks for one more pass and returns at once: three such calls still give
    // a single extra pass.
    if (_isLoadRunning) {
        _reloadPending = true;
        co_return;
    }
    QPointer<FavoritesState> self(this);
    _isLoadRunning = true;
    do {
        _reloadPending = false;
        bool failed = false;
        try {
            QList<std::shared_ptr<Json>> topics;
            for (Json &row : watchedtopics::sortedNewestFirst(api_service::getWatchedTopics()))
                topics.append(std::make_shared<Json>(std::move(row)));
            // The list is replaced before the tiles refresh; _isLoading ends at the first
            // successful read.
            _topics = std::move(topics);
            _isLoading = false;
            emit changed();
            co_await _tileController.refreshAll(true);
        } catch (const std::exception &e) {
            qCDebug(lumieHistory) << "⚠️ [_loadWatchedTopics]" << e.what();
            failed = true;
        }
        // Destroyed during the tile refresh: nothing of this object is touched.
        if (!self)
            co_return;
        // A failed first read still ends the loading state, with the list left empty.
        if (failed && _isLoading) {
            _isLoading = false;
            emit changed();
        }
    } while (_reloadPending);
    _isLoadRunning = false;
}

QCoro::Task<> FavoritesState::refreshWatched()
{
    // A refresh while one runs is ignored.
    if (_isRefreshing)
        co_return;
    QPointer<FavoritesState> self(this);
    _isRefreshing = true;
    emit changed();
    co_await loadWatchedTopics();
    if (!self)
        co_return;
    _isRefreshing = false;
    emit changed();
    // After the read, the check starts unless one is already running.
    startBackgroundMetaUpdate();
}

void FavoritesState::startBackgroundMetaUpdate()
{
    if (_isMetaUpdating)
        return;
    // The state is a parameter, not a capture: parameters live in the coroutine's frame, while the
    // temporary lambda and its captures are gone once it first suspends.
    detached([](FavoritesState *state) -> QCoro::Task<> { co_await state->_runAndClear(OnNetworkFailure::goOn); }(this),
             "[_runMetaUpdateLoop]");
}

QCoro::Task<std::optional<HistoryCheckReport>> FavoritesState::runCheck(OnNetworkFailure onFailure)
{
    // None at once while a run is active.
    if (_isMetaUpdating)
        co_return std::nullopt;
    co_return co_await _runAndClear(onFailure);
}

QCoro::Task<HistoryCheckReport> FavoritesState::_runAndClear(OnNetworkFailure onFailure)
{
    QPointer<FavoritesState> self(this);
    _isMetaUpdating = true;
    emit metaUpdatingChanged(true);
    HistoryCheckReport report;
    try {
        co_await _runLoop(onFailure, &report);
    } catch (const std::exception &e) {
        qCDebug(lumieHistory) << "⚠️ [_runMetaUpdateLoop]" << e.what();
    }
    // Destroyed during the run: the report is answered without touching flags or signals.
    if (!self)
        co_return report;
    _isMetaUpdating = false;
    emit metaUpdatingChanged(false);
    emit checkFinished(report);
    co_return report;
}

// Runs the loop without marking a run or emitting anything; the report is discarded.
QCoro::Task<> FavoritesState::runMetaUpdateLoop()
{
    HistoryCheckReport report;
    co_await _runLoop(OnNetworkFailure::goOn, &report);
}

QCoro::Task<> FavoritesState::_runLoop(OnNetworkFailure onFailure, HistoryCheckReport *report)
{
    QPointer<FavoritesState> self(this);
    // The entries are copied, so a reload during the run does not change what is walked or the
    // count.
    QList<Json> copy;
    for (const auto &t : std::as_const(_topics))
        copy.append(*t);
    const int count = int(copy.size());
    // One time for the whole run; the clock member replaces the system clock when set.
    const QDateTime now = _clock ? _clock() : QDateTime::currentDateTime();
    const Sleeper sleeper = _sleeper;
    _setProgress(watchedtopics::startText());

    for (int i = 0; i < count; ++i) {
        if (!self)
            co_return;
        const Json *id = json::member(copy[i], "id");
        // An entry without an integer id is skipped with no progress text, request or pause.
        if (!id || !id->is_number_integer())
            continue;
        // Progress counts positions in the list, skipped entries included: the third of ten reads
        // as 3 of 10.
        _setProgress(watchedtopics::progressText(i + 1, count));
        bool requested = false;
        try {
            co_await _checkOne(copy[i], now, &requested, report);
        } catch (const NetworkError &e) {
            qCDebug(lumieHistory) << "⚠️ [_runMetaUpdateLoop] id=" << id->get<qint64>() << e.what();
            // Only a network failure under stop ends the run and marks the report; any other
            // failure, or goOn, moves to the next topic.
            if (onFailure == OnNetworkFailure::stop) {
                // The board is out of reach: the other topics would fail the same way.
                report->networkFailed = true;
                break;
            }
        } catch (const std::exception &e) {
            // One topic's failure is silent; the run goes on.
            qCDebug(lumieHistory) << "⚠️ [_runMetaUpdateLoop] id=" << id->get<qint64>() << e.what();
        }
        // The screen may have gone during the request (at quit the request is
        // aborted and this resumes): nothing of it may be touched now.
        if (!self)
            co_return;
        if (!requested)
            continue; // too old: no request, no pause
        // The pause follows every request, failed ones too, since `requested` is set before the
        // request.
        if (sleeper)
            co_await sleeper(checkPause);
        else
            co_await pauseFor(this, checkPause);
    }
    if (!self)
        co_return;
    _setProgress(QString());
    // The list is read again to show what the run wrote to the store.
    co_await loadWatchedTopics();
}

QCoro::Task<> FavoritesState::_checkOne(Json entry, QDateTime now, bool *requested, HistoryCheckReport *report)
{
    QPointer<FavoritesState> self(this);
    const qint64 id = json::member(entry, "id")->get<qint64>();
    // A topic too old to check leaves `requested` false: no request and no pause.
    if (watchedtopics::isTooOldToCheck(textOr(entry, "posted_at", QString()), now))
        co_return;
    const qint64 oldCount = topictile::commentCount(entry);
    *requested = true;
    const Json meta = co_await api_service::fetchTopicMeta(id);
    if (!api_service::updateWatchedTopicFromMeta(meta) || !self)
        co_return;

    const Json *total = json::member(meta, "total");
    // Without an integer total the old count is kept.
    const qint64 newCount = total && total->is_number_integer() ? total->get<qint64>() : oldCount;
    const QString title = textOr(meta, "title", QStringLiteral("トピック"));
    const QString posted = textOr(meta, "posted_at", QString());
    // The list may have been reloaded meanwhile: the entry is found by id.
    for (int i = 0; i < _topics.size(); ++i) {
        if (topictile::topicId(*_topics[i]) != id)
            continue;
        // A new entry replaces the shared one instead of changing it, so holders of the old
        // pointer keep their copy.
        auto copy = std::make_shared<Json>(*_topics[i]);
        (*copy)["comments"] = newCount;
        (*copy)["title"] = json::toStd(title);
        (*copy)["posted_at"] = json::toStd(posted);
        _topics[i] = std::move(copy);
        emit changed();
        break;
    }
    co_await _tileController.refreshTopic(id);
    if (!self)
        co_return;
    qCDebug(lumieHistory).noquote() << QStringLiteral("🔔 [_runMetaUpdateLoop] id=%1 %2 → %3").arg(id).arg(oldCount).arg(newCount);
    report->grown.append({id, title, oldCount, newCount, posted});
    emit newComments(id, title, oldCount, newCount, posted);
}

QCoro::Task<> FavoritesState::removeFromWatch(qint64 id)
{
    QPointer<FavoritesState> self(this);
    // The store is changed first; the list follows afterwards.
    api_service::removeWatchedTopicId(id);
    api_service::deleteTopicComments(id);
    if (!self)
        co_return;
    // Every entry with that id is removed; the signal comes only when one was.
    const qsizetype removed = _topics.removeIf([id](const auto &t) { return topictile::topicId(*t) == id; });
    if (removed > 0)
        emit changed();
}

QCoro::Task<> FavoritesState::onDetailReturned()
{
    QPointer<FavoritesState> self(this);
    // The list is read first, then the tiles refresh with refreshAll's default argument.
    co_await loadWatchedTopics();
    if (self)
        co_await _tileController.refreshAll();
}
