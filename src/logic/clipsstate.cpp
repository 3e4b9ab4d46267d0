/*
 * Keeps the clips screen's model: the loaded clips and labels, counts per label, the filtered and
 * ordered list shown, the selection, and the progress of a reply check. Each edit writes to the
 * store through api_service first, and changes the in-memory list only after that write succeeds.
 * The list is then recounted, reshaped, given a new _listRevision and announced to listeners.
 * _announce raises the process-wide clip notifier so other screens see the change. _loadedStamp
 * records which store write stamp the list matches, which lets loadClipsIfChanged skip rereads.
 * The reply check is a coroutine that visits candidates one by one with a pause between requests,
 * and it checks _disposed after each wait.
 */
#include "logic/clipsstate.h"

#include "board/apiservice.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/clipreplycheck.h"
#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QCoroTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClips, "lumie.ui.clips")

namespace {
QString errorText(const std::exception &e)
{
    // The app's own errors give their display text. Any other exception gives what(), read as
    // UTF-8.
    if (const auto *own = dynamic_cast<const LumieError *>(&e))
        return own->display();
    return QString::fromUtf8(e.what());
}
} // namespace

// A single function-local static shared by every ClipsState. It is true while any reply check
// runs.
ObservableValue<bool> &clipsUpdatingNotifier()
{
    static ObservableValue<bool> n(false);
    return n;
}

std::shared_ptr<ClipsState> ClipsState::create(Options options)
{
    // runReplyCheck calls shared_from_this, which needs the object to be owned by a shared_ptr.
    return std::make_shared<ClipsState>(std::move(options));
}

ClipsState::ClipsState(Options options) : _options(std::move(options))
{
    _order = clips::orderFromKey(Preferences::shared().getText(PrefKeys::clipsOrder).value_or(QString()));
}

ClipsState::~ClipsState() = default;

// Does not stop a running check at once. The check loop sees _disposed after its next wait and
// returns. The callbacks are dropped here, so none fire afterwards.
void ClipsState::dispose()
{
    _disposed = true;
    _onBanner = {};
    _onFinished = {};
}

void ClipsState::_changed()
{
    if (!_disposed)
        notifyListeners();
}

QDateTime ClipsState::_now() const
{
    // A clock given in the options replaces the system time for candidate ages.
    return _options.clock ? _options.clock() : QDateTime::currentDateTime();
}

std::optional<quint64> ClipsState::_stamp() const
{
    // A failed read gives no stamp. That never equals a stored stamp, so loadClipsIfChanged
    // reloads.
    try {
        return AppDatabase::shared().writeStamp();
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] change count:" << errorText(e);
        return std::nullopt;
    }
}

std::optional<QString> ClipsState::loadClipsIfChanged()
{
    // A reread is skipped only when no load is pending, a stamp was recorded and the store still
    // reports that same stamp. For example, after a load at stamp 7 with no write since, the call
    // returns nothing without reading.
    if (!_isLoading && _loadedStamp && _stamp() == _loadedStamp)
        return std::nullopt;
    return loadClips();
}

void ClipsState::_announce(std::optional<quint64> stampBefore)
{
    // What was shown matched the store before this change, and the change
    // is in the list too: the list still matches.
    if (stampBefore && stampBefore == _loadedStamp)
        _loadedStamp = _stamp();
    // _announcing is true only for the duration of the raise.
    _announcing = true;
    clipsUpdateNotifier().raise();
    _announcing = false;
}

std::optional<QString> ClipsState::loadClips()
{
    std::optional<QString> failure;
    try {
        // The stamp is read before the rows. A write landing between the two reads leaves the
        // recorded stamp older than the rows, which forces a later reread instead of hiding the
        // change.
        const std::optional<quint64> stamp = _stamp();
        // The rows getClippedComments maps, read without building the maps:
        // a large archive opens as fast as a small one.
        // They come newest first, clips without a time last, as the list
        // shows them: sorting again would cost a time-zone lookup per comparison.
        QList<ClipItem> clips;
        QList<ClippedCommentEntry> rows = AppDatabase::shared().getClippedComments();
        clips.reserve(rows.size());
        for (ClippedCommentEntry &row : rows)
            clips.append(ClipItem::fromEntry(std::move(row)));
        QList<ClipLabelItem> labels;
        for (const Json &m : api_service::getClipLabels())
            labels.append(ClipLabelItem::fromMap(m));
        // A clip whose texts did not change keeps what the filter read of it.
        QHash<QString, QString> haystacks;
        if (!_haystacks.isEmpty()) {
            QHash<QString, const ClipItem *> before;
            for (const ClipItem &c : std::as_const(_clips))
                before.insert(clips::clipKey(c), &c);
            for (const ClipItem &c : std::as_const(clips)) {
                const QString key = clips::clipKey(c);
                const ClipItem *old = before.value(key);
                const auto it = _haystacks.constFind(key);
                if (old && it != _haystacks.constEnd() && old->topicTitle == c.topicTitle && old->body == c.body && old->memo == c.memo)
                    haystacks.insert(key, *it);
            }
        }
        // State is replaced only after every read has succeeded, so a throw above leaves the
        // previous list, labels and stamp in place.
        _haystacks = std::move(haystacks);
        _clips = std::move(clips);
        _labels = std::move(labels);
        _loadedStamp = stamp;
        // The default label is chosen on the first successful load only, unless selectLabel
        // already marked a choice.
        if (!_labelChosen) {
            _selectedLabelId = clips::defaultLabelId(_labels);
            _labelChosen = true;
        }
        _recount();
        _reshape();
        ++_listRevision;
    } catch (const std::exception &e) {
        // The clips shown stay: a failed read is no reason to show them as gone.
        failure = errorText(e);
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] load failed:" << *failure;
    }
    // Cleared and announced on failure too, so a waiting view stops showing a load.
    _isLoading = false;
    _changed();
    return failure;
}

void ClipsState::_recount()
{
    _counts = clips::countByLabel(_clips);
    // The total goes under allLabelsId. For example, labels 0, 2 and 2 give {0: 1, 2: 2,
    // allLabelsId: 3}.
    _counts.insert(clips::allLabelsId, int(_clips.size()));
}

void ClipsState::_reshape()
{
    _shown = clips::shownClips(_clips, {_selectedLabelId, _filter.words, _order}, _haystacks);
    // _shownKeys stays parallel to _shown, in the same order. Range selection in extendSelection
    // relies on that order.
    _shownKeys.clear();
    _shownKeys.reserve(_shown.size());
    for (const ClipItem &c : std::as_const(_shown))
        _shownKeys.append(clips::clipKey(c));
    // Selected clips that are no longer shown drop out of the selection.
    _selection.retain(_shownKeys);
}

QList<ClipLabelItem> ClipsState::chipLabels() const
{
    QList<ClipLabelItem> out;
    out.reserve(_labels.size() + 1);
    // The "all" chip comes first, with an empty creation time.
    out.append(ClipLabelItem{clips::allLabelsId, clips::allLabelsName(), {}});
    out.append(_labels);
    return out;
}

void ClipsState::setFilter(const QString &typed)
{
    if (typed == _filterTyped)
        return;
    _filterTyped = typed;
    const archivetext::Query query = archivetext::parseQuery(typed);
    // Different text that parses to the same words, such as added spaces, records the new text but
    // leaves the list and revision alone.
    if (query.words == _filter.words && query.truncated == _filter.truncated)
        return; // white space only: the same clips
    _filter = query;
    _reshape();
    ++_listRevision;
    _changed();
}

void ClipsState::setOrder(clips::ClipOrder order)
{
    if (order == _order)
        return;
    _order = order;
    // The order is saved before reshaping, so the next ClipsState starts with it.
    Preferences::shared().setText(PrefKeys::clipsOrder, clips::orderKey(order));
    _reshape();
    ++_listRevision;
    _changed();
}

void ClipsState::toggleSelected(const QString &key)
{
    // Selection calls notify even when nothing changed. Only clearSelection skips an empty
    // selection.
    _selection.toggle(key);
    _changed();
}

void ClipsState::extendSelection(const QString &key, bool add)
{
    _selection.extendTo(key, _shownKeys, add);
    _changed();
}

void ClipsState::selectAllShown()
{
    _selection.selectAll(_shownKeys);
    _changed();
}

void ClipsState::clearSelection()
{
    if (_selection.isEmpty())
        return;
    _selection.clear();
    _changed();
}

void ClipsState::setCurrentCard(const QString &key, bool keepAnchor)
{
    _selection.setCurrent(key, keepAnchor);
    _changed();
}

const ClipItem *ClipsState::clipByKey(const QString &key) const
{
    // Linear scan. The pointer stays valid only until _clips next changes through a load, removal
    // or restore.
    for (const ClipItem &c : _clips)
        if (clips::clipKey(c) == key)
            return &c;
    return nullptr;
}

ClipItem *ClipsState::_find(qint64 topicId, qint64 no)
{
    for (ClipItem &c : _clips)
        if (c.topicId == topicId && c.no == no)
            return &c;
    return nullptr;
}

void ClipsState::selectLabel(qint64 id)
{
    // Marked even when the id is unchanged, so a later load cannot replace the user's pick with
    // the default.
    _labelChosen = true;
    if (id == _selectedLabelId)
        return;
    _selectedLabelId = id;
    _reshape();
    ++_listRevision;
    _changed();
}

std::optional<QString> ClipsState::removeClip(qint64 topicId, qint64 no)
{
    // The stamp is taken before the write so _announce can tell whether the list matched the store
    // just before it.
    const std::optional<quint64> before = _stamp();
    try {
        api_service::removeClippedComment(topicId, no);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] remove failed:" << errorText(e);
        return errorText(e);
    }
    const qsizetype removed = _clips.removeIf([&](const ClipItem &c) { return c.topicId == topicId && c.no == no; });
    if (removed > 0) {
        _recount();
        _reshape();
        ++_listRevision;
        _changed();
    }
    // Open topics show the clip mark too.
    _announce(before);
    return std::nullopt;
}

namespace {
api_service::RemovedClip removedFrom(const ClipItem &c)
{
    api_service::RemovedClip r;
    r.clip = api_service::ClippedCommentInput{.topicId = c.topicId,
                                              .topicTitle = c.topicTitle,
                                              .no = c.no,
                                              .body = c.body,
                                              .name = c.name,
                                              .postedAt = c.postedAt.isEmpty() ? std::nullopt : std::optional<QString>(c.postedAt),
                                              .plus = c.plus,
                                              .minus = c.minus,
                                              .imageUrl = c.imageUrl,
                                              .originalImageUrl = c.originalImageUrl,
                                              .anchors = c.anchors,
                                              .reverseAnchors = c.reverseAnchors,
                                              .labelId = c.labelId};
    r.clippedAt = c.clipDate;
    r.memo = c.memo;
    return r;
}
} // namespace

ClipsState::Removal ClipsState::removeClips(const QStringList &keys)
{
    Removal out;
    QList<api_service::ClipKeyPair> pairs;
    // Unknown keys are ignored and duplicates collapse. Snapshots follow _clips order.
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    for (const ClipItem &c : std::as_const(_clips)) {
        if (wanted.contains(clips::clipKey(c))) {
            pairs.append({c.topicId, c.no});
            out.removed.append(removedFrom(c));
        }
    }
    if (pairs.isEmpty())
        return out;
    const std::optional<quint64> before = _stamp();
    try {
        api_service::removeClippedComments(pairs);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] remove failed:" << errorText(e);
        out.failure = errorText(e);
        // On failure nothing is returned to restore, because nothing was removed.
        out.removed.clear();
        return out;
    }
    _clips.removeIf([&](const ClipItem &c) { return wanted.contains(clips::clipKey(c)); });
    _recount();
    _reshape();
    ++_listRevision;
    _changed();
    _announce(before);
    return out;
}

std::optional<QString> ClipsState::restoreClips(const QList<api_service::RemovedClip> &removed)
{
    if (removed.isEmpty())
        return std::nullopt;
    try {
        // A label deleted meanwhile took its clips to 未分類: so do these.
        QSet<qint64> labels{0};
        for (const Json &l : api_service::getClipLabels())
            labels.insert(ClipLabelItem::fromMap(l).id);
        QList<api_service::RemovedClip> back = removed;
        for (api_service::RemovedClip &r : back)
            if (!labels.contains(r.clip.labelId))
                r.clip.labelId = 0;
        api_service::restoreClippedComments(back);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] restore failed:" << errorText(e);
        return errorText(e);
    }
    // Read back in the store's order, where the clips stood before.
    const std::optional<QString> failure = loadClips();
    _announce(std::nullopt);
    return failure;
}

std::optional<QString> ClipsState::moveClips(const QStringList &keys, qint64 labelId)
{
    QList<api_service::ClipKeyPair> pairs;
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    for (const ClipItem &c : std::as_const(_clips))
        if (wanted.contains(clips::clipKey(c)) && c.labelId != labelId)
            pairs.append({c.topicId, c.no});
    if (pairs.isEmpty())
        return std::nullopt;
    const std::optional<quint64> before = _stamp();
    try {
        api_service::moveClippedComments(pairs, labelId);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] move failed:" << errorText(e);
        return errorText(e);
    }
    for (ClipItem &c : _clips)
        if (wanted.contains(clips::clipKey(c)))
            c.labelId = labelId;
    _recount();
    _reshape();
    ++_listRevision;
    _changed();
    _announce(before);
    return std::nullopt;
}

std::optional<QString> ClipsState::updateMemo(qint64 topicId, qint64 no, const QString &memo)
{
    const std::optional<quint64> before = _stamp();
    try {
        api_service::updateClippedCommentMemo(topicId, no, memo);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] memo failed:" << errorText(e);
        return errorText(e);
    }
    if (ClipItem *c = _find(topicId, no)) {
        c->memo = memo;
        const QString key = clips::clipKey(*c);
        // The cached filter text is dropped so the next reshape reads the new memo.
        _haystacks.remove(key);
        // The card stays where it is, even when the filter would now pass it by.
        for (ClipItem &shown : _shown)
            if (shown.topicId == topicId && shown.no == no)
                shown.memo = memo;
        _changed();
    }
    _announce(before);
    return std::nullopt;
}

ClipOpenRequest ClipsState::openRequestFor(const ClipItem &clip, std::optional<qint64> atNo)
{
    ClipOpenRequest r;
    r.topicId = clip.topicId;
    r.title = clip.topicTitle;
    r.commentNo = atNo.value_or(clip.no);
    try {
        // A failed meta read is only logged. The request still goes out with count 0 and an empty
        // posting time.
        if (const std::optional<Json> meta = api_service::getTopicMetaFromDb(clip.topicId)) {
            r.commentCount = int(json::optInt(*meta, "total").value_or(0));
            r.postedAt = json::optString(*meta, "posted_at").value_or(QString());
        }
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] topic meta:" << errorText(e);
    }
    return r;
}

QCoro::Task<> ClipsState::_pause()
{
    if (_options.sleep)
        co_await _options.sleep(_options.pause);
    else
        co_await QCoro::sleepFor(_options.pause);
}

QCoro::Task<> ClipsState::startBackgroundThreadUpdate(std::optional<qint64> labelId)
{
    // The background run never stops early on network failure, and the report is discarded.
    co_await runReplyCheck(labelId, false);
}

QCoro::Task<std::optional<ClipCheckReport>> ClipsState::runReplyCheck(std::optional<qint64> labelId,
                                                                     bool stopOnNetworkFailure)
{
    // Returns nothing when a check is already running or the state is disposed. Otherwise it
    // returns the report, which is partial if the run threw.
    if (_isUpdatingThreads || _disposed)
        co_return std::nullopt;
    // Holding `self` keeps this object alive across the awaits even when the screen drops its own
    // pointer.
    auto self = shared_from_this(); // the run may outlive the screen by one step
    _isUpdatingThreads = true;
    clipsUpdatingNotifier().setValue(true);
    _changed();
    ClipCheckReport report;
    try {
        co_await _backgroundUpdateThreads(labelId, stopOnNetworkFailure, &report);
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "Update failed: " << errorText(e);
    }
    _isUpdatingThreads = false;
    clipsUpdatingNotifier().setValue(false);
    _changed();
    if (_onFinished && !_disposed)
        _onFinished(report);
    co_return report;
}

QCoro::Task<> ClipsState::_backgroundUpdateThreads(std::optional<qint64> labelId, bool stopOnNetworkFailure,
                                                   ClipCheckReport *report)
{
    // Candidates are a copy. Each step looks its clip up again, because _clips may be reloaded or
    // trimmed between requests.
    const QList<ClipItem> candidates = clips::replyCheckCandidates(_clips, labelId, _now());
    if (candidates.isEmpty())
        co_return;
    _updateStatusText = QStringLiteral("更新チェックを開始します...");
    _updateBadges.clear();
    _changed();

    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (_disposed)
            co_return;
        const ClipItem &candidate = candidates.at(i);
        _checkingKey = clips::clipKey(candidate);
        _updateStatusText = QStringLiteral("チェック中: %1 / %2 件").arg(i + 1).arg(candidates.size());
        _changed();
        // A skipped clip costs neither a request nor a pause.
        if (!_find(candidate.topicId, candidate.no))
            continue; // removed meanwhile: no request, no pause

        try {
            const Json answer = co_await api_service::fetchCommentThread(candidate.topicId, candidate.no);
            if (_disposed)
                co_return;
            // The clip as it is now: the list may have been reloaded during the request.
            ClipItem *clip = _find(candidate.topicId, candidate.no);
            const std::optional<clips::ClipThreadUpdate> update = clip ? clips::clipThreadUpdate(*clip, answer) : std::nullopt;
            if (update) {
                // A copy taken before the fields are overwritten. The badge key, the banner, the
                // open request and the store write use it.
                const ClipItem before = *clip;
                clip->plus = update->plus;
                clip->minus = update->minus;
                clip->anchors = update->anchors;
                clip->reverseAnchors = update->reverseAnchors;
                if (!update->notice.isEmpty())
                    _updateBadges.insert(clips::clipKey(before), update->notice);
                _changed();
                if (update->hasNewReplies) {
                    const ClipReplyBanner banner{update->bannerText(before.topicTitle),
                                                 openRequestFor(before, update->newestReplyNo)};
                    report->replies.append(banner);
                    if (_onBanner)
                        _onBanner(banner);
                }
                // The stamp is read just before the write. The in-memory clip already holds the
                // new values, so a list that matched the store keeps counting as current.
                const std::optional<quint64> stampBefore = _stamp();
                api_service::updateClippedCommentStats(before.topicId, before.no, update->plus, update->minus,
                                                       update->anchors, update->reverseAnchors);
                // An open topic shows the clip's replies and votes as well.
                _announce(stampBefore);
            } else if (clip) {
                qCDebug(lcClips) << "🔔 [ClipsScreen] no comment for" << clips::clipKey(candidate) << "in the answer";
            }
        } catch (const NetworkError &e) {
            qCDebug(lcClips).noquote() << "Update failed: " + errorText(e);
            // Without stopOnNetworkFailure the run moves on to the next clip after the usual
            // pause.
            if (stopOnNetworkFailure) {
                // The board is out of reach: the other clips would fail the same way.
                report->networkFailed = true;
                break;
            }
        } catch (const std::exception &e) {
            qCDebug(lcClips).noquote() << "Update failed: " + errorText(e);
        }
        if (_disposed)
            co_return;
        // The pause follows every request, failed ones included.
        co_await _pause();
    }
    if (_disposed)
        co_return;
    // Reached after a normal end or a network break. A disposed run returns earlier and leaves the
    // status text and key as they were.
    _checkingKey.clear();
    _updateStatusText.clear();
    _changed();
}
