/*
 * Implements the topic controller's loading paths. init shows what the database holds or falls
 * back to a first page, fetchDelta appends comments numbered above the highest remote one, and
 * hardReload replaces the list with a fresh first page, restoring the previous list on failure.
 * Every path that replaces _comments then calls _rebuildIndex, which bumps the revision and
 * recomputes _maxRemoteNo. Clip marks live in _clippedLabelIds, mirrored from the store and
 * refreshed through clipsUpdateNotifier, with _announcing muting the echo of the controller's own
 * raises. Each coroutine first locks a shared_ptr to itself so the object outlives its awaits.
 */
#include "logic/topicdetailcontroller.h"

#include "board/apiservice.h"
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QCoroTimer>
#include <algorithm>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lumieTopicLog, "lumie.topic")

namespace {

// LumieError's display() text for log lines; any other exception falls back to what().
QString errorText(const std::exception &e)
{
    if (const auto *lumie = dynamic_cast<const LumieError *>(&e))
        return lumie->display();
    return QString::fromUtf8(e.what());
}

// What the reader reads of a failure: the message without the kind of exception.
QString readerText(const std::exception &e)
{
    if (const auto *lumie = dynamic_cast<const LumieError *>(&e))
        return lumie->message();
    return QString::fromUtf8(e.what());
}

// A missing or non-array member yields an empty list, so such a page reads as zero received;
// elements are decoded unfiltered, unlike in fetchDelta.
QList<Comment> commentsFrom(const Json *list)
{
    QList<Comment> out;
    if (!list || !list->is_array())
        return out;
    out.reserve(qsizetype(list->size()));
    for (const Json &element : *list)
        out.append(Comment::fromJson(element));
    return out;
}

} // namespace

TopicDetailController::TopicDetailController(qint64 topicId, QString title, qint64 commentCount, QString postedAt,
                                             bool rememberPosition, Options options)
    : _topicId(topicId), _title(std::move(title)), _commentCount(commentCount), _postedAt(std::move(postedAt)),
      _options(std::move(options)),
      _position(
          topicId, rememberPosition,
          [this](int index) -> std::optional<qint64> {
              // ReadingPosition asks for the comment number at a list index. With no comments
              // there is none, and an out-of-range index is clamped: index 12 with 10 comments
              // gives the 10th comment's number.
              if (_comments.isEmpty())
                  return std::nullopt;
              return _comments.at(std::clamp<qsizetype>(index, 0, _comments.size() - 1)).no;
          },
          _options.clock, _options.position)
{
}

// Ownership through a shared_ptr is what makes weak_from_this in the coroutines yield a
// keep-alive.
std::shared_ptr<TopicDetailController> TopicDetailController::create(qint64 topicId, const QString &title,
                                                                     qint64 commentCount, const QString &postedAt,
                                                                     bool rememberPosition, Options options)
{
    return std::make_shared<TopicDetailController>(topicId, title, commentCount, postedAt, rememberPosition,
                                                   std::move(options));
}

TopicDetailController::~TopicDetailController() = default;

QDateTime TopicDetailController::_now() const
{
    // An injected clock drives both the delta throttle and the age test.
    return _options.clock ? _options.clock() : QDateTime::currentDateTime();
}

void TopicDetailController::_notify()
{
    // After dispose, state may still change but listeners hear nothing.
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> TopicDetailController::init()
{
    // Holds the controller alive across co_await; null when it is not owned by a shared_ptr.
    const auto keep = weak_from_this().lock();
    checkDraft();
    _loadSavedScroll();

    // Cleared first because insert only adds or overwrites: a repeated init would otherwise keep
    // marks of clips removed since.
    _clippedLabelIds.clear();
    const QHash<qint64, qint64> clips = api_service::getClippedLabelsForTopic(_topicId);
    for (auto it = clips.cbegin(); it != clips.cend(); ++it)
        _clippedLabelIds.insert(it.key(), it.value());
    // Subscribes after the initial read so later clip changes from other views are re-read;
    // dispose drops the subscription.
    _clipsSub = clipsUpdateNotifier().listen([this] { _followClipChanges(); });
    // The my-comment label and the history entry are kept for later; a store
    // that refuses them (read-only, held by another program) does not keep
    // the topic from showing. The view says they were not kept.
    try {
        _myCommentLabelId = api_service::getOrCreateMyCommentLabel();
    } catch (const std::exception &e) {
        qCWarning(lumieTopicLog).noquote() << QStringLiteral("❌ my-comment label not stored: ") + errorText(e);
        _bookkeepingRefused = true;
    }
    try {
        api_service::addWatchedTopic(_topicId, _title, _commentCount, _postedAt);
    } catch (const std::exception &e) {
        qCWarning(lumieTopicLog).noquote() << QStringLiteral("❌ history not stored: ") + errorText(e);
        _bookkeepingRefused = true;
    }

    // Comments stored from an earlier visit are shown without any request; the board is asked only
    // when none are stored.
    QList<Comment> comments = api_service::getCommentRecordsFromDb(_topicId);
    if (comments.isEmpty()) {
        co_await fetchFirstPage();
        co_return;
    }
    // The total counts only the stored comments, captured before local ones are appended: 120
    // stored plus 2 local gives _total 120 and 122 in the list.
    const int storedCount = int(comments.size());
    comments.append(_readLocalComments());
    _comments = std::move(comments);
    _total = storedCount;
    _rebuildIndex();
    _freezeSaving();
    _isLoading = false;
    _notify();
}

QCoro::Task<> TopicDetailController::fetchFirstPage()
{
    const auto keep = weak_from_this().lock();
    try {
        const bool old = _isOld();
        const Json page = co_await api_service::fetchCommentsWithPagination(_topicId, kPageLimit, 0, old);
        QList<Comment> received = commentsFrom(json::member(page, "comments"));
        // Computed before local comments are appended, so they never count toward the total.
        const qint64 total = firstPageTotal(received.size(), json::optInt(page, "total"), _commentCount);
        received.append(_readLocalComments());
        _comments = std::move(received);
        _total = total;
        _loadError.reset();
        _rebuildIndex();
        _freezeSaving();
        _isLoading = false;
        _notify();
        // Writes the new total to the watched-topic entry after the view has been told.
        _recordTotal();
    } catch (const std::exception &e) {
        qCDebug(lumieTopicLog).noquote() << QStringLiteral("API Error: ") + errorText(e);
        // A failed load is no empty topic: the view says so and offers a retry.
        _loadError = readerText(e);
        // What this machine holds of the topic (clips kept after its pages
        // were dropped, or of a topic the board no longer serves) is shown.
        try {
            // Read straight from the database; a failure here is only logged, so the board's error
            // still reaches the view.
            QList<Comment> stored = AppDatabase::shared().getCommentRecordsForTopic(_topicId);
            // With nothing stored, _comments stays as it was (empty on a first load).
            if (!stored.isEmpty()) {
                const int storedCount = int(stored.size());
                stored.append(_readLocalComments());
                _comments = std::move(stored);
                _total = storedCount;
                _rebuildIndex();
            }
        } catch (const std::exception &stored) {
            qCDebug(lumieTopicLog).noquote() << QStringLiteral("Stored comments unreadable: ") + errorText(stored);
        }
        // Loading ends either way; the board error is swallowed here, so callers of init or
        // retryFirstPage see no exception from it.
        _isLoading = false;
        _notify();
    }
}

QCoro::Task<> TopicDetailController::retryFirstPage()
{
    const auto keep = weak_from_this().lock();
    // Refused while a first page, delta or reload runs, or after dispose.
    if (_isLoading || _isFetchingDelta || _disposed)
        co_return;
    // Set before the await so the view shows loading during the retry and a second retry is
    // refused.
    _isLoading = true;
    _notify();
    co_await fetchFirstPage();
}

QCoro::Task<int> TopicDetailController::fetchDelta()
{
    const auto keep = weak_from_this().lock();
    // A second call while one is in flight returns 0 at once rather than issuing a parallel
    // request.
    if (_isFetchingDelta)
        co_return 0;
    const QDateTime now = _now();
    // With 1000 ms, a call 400 ms after the last start returns 0. _lastDeltaAt is set before the
    // request, so even a failing delta opens the window.
    if (_lastDeltaAt && _lastDeltaAt->msecsTo(now) < _options.deltaThrottleMs)
        co_return 0;
    _lastDeltaAt = now;
    _isFetchingDelta = true;
    _notify();

    int added = 0;
    std::exception_ptr failure;
    try {
        // Starts from the highest remote number held; when that is below 1 it is recomputed from
        // the comments, giving 0 for an empty list.
        const qint64 start = _maxRemoteNo < 1 ? lastRemoteNo() : _maxRemoteNo;
        const bool old = _isOld();
        const Json page = co_await api_service::fetchCommentsWithPagination(_topicId, kPageLimit, start, old);
        const qint64 reported = json::optInt(page, "total").value_or(0);
        const Json *list = json::member(page, "comments");
        QList<Comment> collected;
        QSet<qint64> collectedNos;
        if (list && list->is_array()) {
            for (const Json &element : *list) {
                const std::optional<qint64> no = json::optInt(element, "no");
                // Skips entries without a positive number, numbers already held and repeats within
                // the page, so overlapping pages add nothing twice.
                if (!no || *no < 1 || _indexByNo.contains(*no) || collectedNos.contains(*no))
                    continue;
                collected.append(Comment::fromJson(element));
                collectedNos.insert(*no);
            }
        }
        if (!collected.isEmpty()) {
            // Seeded with _maxRemoteNo so the highest number never goes down.
            qint64 highest = _maxRemoteNo;
            for (const Comment &c : std::as_const(collected))
                highest = std::max(highest, c.no);
            _comments.append(collected);
            _rebuildIndex();
            _maxRemoteNo = std::max(_maxRemoteNo, highest);
            // An absent or zero total leaves _total as it was.
            if (reported > 0)
                _total = reported;
            _freezeSaving();
            added = int(collected.size());
        } else if (reported > 0 && reported != _total) {
            _total = reported;
        }
        _notify();
    } catch (...) {
        // Any exception is held so the flag is reset, the view told and the total recorded before
        // it is rethrown.
        failure = std::current_exception();
    }
    _isFetchingDelta = false;
    _notify();
    // Runs after a failure too, with the total as it stood.
    _recordTotal();
    if (failure)
        std::rethrow_exception(failure);
    co_return added;
}

QCoro::Task<> TopicDetailController::hardReload()
{
    const auto keep = weak_from_this().lock();
    // Unlike retryFirstPage, this does not check for dispose.
    if (_isLoading || _isFetchingDelta)
        co_return;
    _isLoading = true;
    _notify();
    // What the reader sees comes back when the board fails: a reload that
    // cannot reach the board must not empty the topic on screen.
    QList<Comment> shown = _comments;
    const qint64 shownTotal = _total;
    const qint64 shownMaxRemoteNo = _maxRemoteNo;
    try {
        // Clearing bumps the revision so views drop what they derived, and the saved position is
        // forgotten before the request.
        _comments.clear();
        ++_commentsRevision;
        _indexByNo.clear();
        _total = 0;
        _maxRemoteNo = 0;
        _position.forget();
        // The cached comment list is emptied before the request; the catch restores only the
        // in-memory list.
        CacheService::saveList(CacheService::commentsKey(_topicId), Json::array());
        const bool old = _isOld();
        const Json page = co_await api_service::fetchCommentsWithPagination(_topicId, kPageLimit, 0, old);
        QList<Comment> received = commentsFrom(json::member(page, "comments"));
        // Without a reported total the received count is used; the opener's count is not consulted
        // and local comments are not appended.
        _total = json::optInt(page, "total").value_or(received.size());
        _comments = std::move(received);
        _rebuildIndex();
        _recordTotal();
        _freezeSaving();
        _loadError.reset();
    } catch (const std::exception &e) {
        qCDebug(lumieTopicLog).noquote() << QStringLiteral("Hard Reload Error: ") + errorText(e);
        _loadError = readerText(e);
        // Comments a delta added meanwhile stay, after the ones shown before.
        for (const Comment &c : std::as_const(_comments))
            if (!std::any_of(shown.cbegin(), shown.cend(), [&c](const Comment &s) { return s.no == c.no; }))
                shown.append(c);
        _comments = std::move(shown);
        ++_commentsRevision;
        _rebuildIndex();
        // The total and the highest number never fall below what was shown before.
        _total = std::max(_total, shownTotal);
        _maxRemoteNo = std::max(_maxRemoteNo, shownMaxRemoteNo);
    }
    // Loading ends and the view redraws on both outcomes; the failure is not rethrown.
    _isLoading = false;
    _notify();
}

std::chrono::milliseconds TopicDetailController::_deltaWait() const
{
    if (_isFetchingDelta)
        return std::chrono::milliseconds(100); // another delta runs: its end is near
    // No delta has run yet, so there is no wait.
    if (!_lastDeltaAt)
        return std::chrono::milliseconds(0);
    // Remaining window: a 1000 ms throttle with 350 ms since the last start leaves 650 ms;
    // negative values clamp to zero.
    const qint64 left = _options.deltaThrottleMs - _lastDeltaAt->msecsTo(_now());
    return std::chrono::milliseconds(std::max<qint64>(0, left));
}

QCoro::Task<bool> TopicDetailController::ensureContainsNo(qint64 no)
{
    const auto keep = weak_from_this().lock();
    if (_containsAnywhere(no))
        co_return true;
    // Waits are bounded too: a delta that never ends must not hold the jump for ever.
    int waits = 0;
    // i counts only deltas actually started; throttle waits go through continue without using one
    // of the 8.
    for (int i = 0; i < kEnsureMaxDeltas;) {
        // A disposed controller's screen is gone: ask the board no more.
        if (_disposed)
            co_return false;
        if (const std::chrono::milliseconds wait = _deltaWait(); wait.count() > 0) {
            // The 101st wait ends the loop, so there are at most 100 waits however the throttle
            // behaves.
            if (++waits > 100)
                break;
            // An injected sleep lets tests skip real time.
            if (_options.sleep)
                co_await _options.sleep(wait);
            else
                co_await QCoro::sleepFor(wait);
            continue;
        }
        ++i;
        const int added = co_await fetchDelta();
        // Stops when a delta adds nothing, since the board has no newer comment, or once the
        // number is held.
        if (added == 0 || _containsAnywhere(no))
            break;
    }
    // Notifies once at the end, even when nothing changed.
    _notify();
    co_return _containsAnywhere(no);
}

bool TopicDetailController::_containsAnywhere(qint64 no) const
{
    // Index first; the scan also finds comments the index leaves out, those numbered below 1.
    if (_indexByNo.contains(no))
        return true;
    for (const Comment &c : _comments)
        if (c.no == no)
            return true;
    return false;
}

std::optional<Comment> TopicDetailController::getCommentByNo(qint64 no) const
{
    // Scans the list rather than the index, so numbers below 1 are found too; returns a copy of
    // the first match.
    for (const Comment &c : _comments)
        if (c.no == no)
            return c;
    return std::nullopt;
}

CommentUserStatus TopicDetailController::getUserStatus(qint64 no) const
{
    // Unclipped gives none; the my-comment label gives myComment; any other label gives clipped.
    // Without the label id from init, myComment never arises.
    const auto it = _clippedLabelIds.constFind(no);
    if (it == _clippedLabelIds.constEnd())
        return CommentUserStatus::none;
    if (_myCommentLabelId && *it == *_myCommentLabelId)
        return CommentUserStatus::myComment;
    return CommentUserStatus::clipped;
}

void TopicDetailController::toggleClip(const Comment &comment, qint64 labelId)
{
    // The store call comes first: if it throws, the in-memory mark is unchanged and nothing is
    // announced.
    if (_clippedLabelIds.contains(comment.no)) {
        api_service::removeClippedComment(_topicId, comment.no);
        _clippedLabelIds.remove(comment.no);
    } else {
        api_service::addClippedComment(_topicId, _title, comment, labelId);
        _clippedLabelIds.insert(comment.no, labelId);
    }
    _announceClipChange();
    _notify();
}

void TopicDetailController::clipAsOwnComment(const Comment &comment, qint64 labelId)
{
    const auto it = _clippedLabelIds.constFind(comment.no);
    // Already under that label: nothing is stored, nothing announced.
    if (it != _clippedLabelIds.cend() && *it == labelId)
        return;
    // Clipping again takes the new label and keeps the memo.
    api_service::addClippedComment(_topicId, _title, comment, labelId);
    _clippedLabelIds.insert(comment.no, labelId);
    _announceClipChange();
    _notify();
}

void TopicDetailController::_announceClipChange()
{
    // A _followClipChanges call made while raise() runs returns at once, since this controller's
    // marks already match the store.
    _announcing = true;
    clipsUpdateNotifier().raise();
    _announcing = false;
}

// Another view changed clips (クリップ removed one, the reply check stored a
// clip's replies and votes, another tab of this topic clipped one): the marks
// and counts this topic shows follow at once.
void TopicDetailController::_followClipChanges()
{
    if (_disposed || _announcing)
        return;
    bool changed = false;
    try {
        // Re-reads all clip labels; a map that differs replaces the marks.
        const QHash<qint64, qint64> clips = api_service::getClippedLabelsForTopic(_topicId);
        if (clips != _clippedLabelIds) {
            _clippedLabelIds = clips;
            changed = true;
        }
        bool commentsChanged = false;
        // Only clipped comments held in memory are refreshed from their stored rows.
        for (auto it = clips.cbegin(); it != clips.cend(); ++it) {
            const auto at = _indexByNo.constFind(it.key());
            if (at == _indexByNo.cend())
                continue;
            const std::optional<CommentEntry> row = AppDatabase::shared().getComment(_topicId, it.key());
            Comment &c = _comments[*at];
            if (!row || c.isLocal)
                continue;
            // Votes and anchor lists are copied only when they differ, so an unchanged re-read
            // bumps no revision.
            if (c.plus != row->plus || c.minus != row->minus || c.anchors != row->anchors
                || c.reverseAnchors != row->reverseAnchors) {
                c.plus = row->plus;
                c.minus = row->minus;
                c.anchors = row->anchors;
                c.reverseAnchors = row->reverseAnchors;
                commentsChanged = true;
            }
        }
        if (commentsChanged)
            ++_commentsRevision;
        changed = changed || commentsChanged;
    } catch (const std::exception &e) {
        // A store failure is only logged; a label change made before it still notifies.
        qCDebug(lumieTopicLog).noquote() << "⚠️ [clips] re-reading the topic's clips failed:" << errorText(e);
    }
    if (changed)
        _notify();
}

void TopicDetailController::checkDraft()
{
    const bool has = CacheService::hasDraft(_topicId);
    // Notifies only when the draft state flips.
    if (has == _hasDraft)
        return;
    _hasDraft = has;
    _notify();
}

void TopicDetailController::updateMetadata(qint64 commentCount, const QString &postedAt, const QString &title)
{
    // The fields change first; an exception from addWatchedTopic then reaches the caller.
    _commentCount = commentCount;
    _postedAt = postedAt;
    _title = title;
    api_service::addWatchedTopic(_topicId, _title, _commentCount, _postedAt);
}

qint64 TopicDetailController::lastRemoteNo() const
{
    qint64 highest = 0;
    for (const Comment &c : _comments)
        if (!c.isLocal)
            highest = std::max(highest, c.no);
    return highest;
}

QString TopicDetailController::keyForCommentNo(qint64 no)
{
    // Built once per number and cached, so repeated calls return the same value.
    auto it = _keysByNo.find(no);
    if (it == _keysByNo.end())
        it = _keysByNo.insert(no, QStringLiteral("comment_") + QString::number(no));
    return *it;
}

void TopicDetailController::dispose()
{
    // Set first so the flush below, and any task still running, announces nothing. Dropping the
    // subscription stops reacting to other views' clip changes, and the pending position is
    // flushed before cancel.
    _disposed = true;
    _clipsSub.reset();
    _position.flush();
    _position.cancel();
}

QList<Comment> TopicDetailController::_readLocalComments() const
{
    QList<Comment> out;
    // A missing list reads as empty; each entry is parsed as its own JSON text.
    const QStringList entries = Preferences::shared().getTextList(PrefKeys::localComments(_topicId)).value_or(QStringList());
    for (const QString &entry : entries) {
        try {
            Json object = json::parse(entry);
            if (!object.is_object())
                continue;
            // Marked local before decoding, so lastRemoteNo and the clip refresh skip these
            // comments.
            object["isLocal"] = true;
            out.append(Comment::fromJson(object));
        } catch (const std::exception &) {
            // An entry that does not decode is left out; the others still show.
        }
    }
    return out;
}

void TopicDetailController::_rebuildIndex()
{
    // Every rebuild bumps the revision, so views re-derive after any list replacement.
    ++_commentsRevision;
    _indexByNo.clear();
    _indexByNo.reserve(_comments.size());
    for (qsizetype i = 0; i < _comments.size(); ++i) {
        const qint64 no = _comments.at(i).no;
        // Numbers below 1 stay out of the index; a repeated number overwrites the earlier
        // position, so the index points at the last one.
        if (no >= 1)
            _indexByNo.insert(no, int(i));
    }
    // Recomputed from the rebuilt list, ignoring local comments.
    _maxRemoteNo = lastRemoteNo();
}

void TopicDetailController::_recordTotal()
{
    // A one-element array of {id, comments} for updateWatchedTopicsComments.
    Json topics = Json::array();
    Json entry = Json::object();
    entry["id"] = _topicId;
    entry["comments"] = _total;
    topics.push_back(std::move(entry));
    api_service::updateWatchedTopicsComments(topics);
}

bool TopicDetailController::isOldPostedAt(const QString &postedAt, const QDateTime &now)
{
    // Only a leading year/month/day prefix is read and any trailing time is ignored. No match, or
    // an impossible date such as month 13, means not old.
    static const QRegularExpression datePattern(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})"));
    const QRegularExpressionMatch m = datePattern.match(postedAt);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    const QDateTime midnight(date, QTime(0, 0));
    // Whole days from that local midnight to now, truncated: 30 days and 23 hours counts as 30,
    // which is not old; 31 is.
    const qint64 days = midnight.msecsTo(now) / (24LL * 60 * 60 * 1000);
    return days > kOldTopicDays;
}

qint64 TopicDetailController::firstPageTotal(qint64 received, std::optional<qint64> reported, qint64 commentCount)
{
    // Reported 480 with 480 received and an opener count of 495 gives 495. Reported 600 with 500
    // received stays 600. No report, 500 received and a count of 730 gives 730.
    qint64 total = reported ? *reported : received;
    if (received >= total && commentCount > total)
        total = commentCount;
    return total;
}
