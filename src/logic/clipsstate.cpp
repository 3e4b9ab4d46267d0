#include "logic/clipsstate.h"

#include "board/apiservice.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/clipreplycheck.h"
#include "storage/appdatabase.h"
#include "storage/storageapi.h"

#include <QCoroTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClips, "lumie.ui.clips")

namespace {
QString errorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const LumieError *>(&e))
        return own->display();
    return QString::fromUtf8(e.what());
}
} // namespace

ObservableValue<bool> &clipsUpdatingNotifier()
{
    static ObservableValue<bool> n(false);
    return n;
}

std::shared_ptr<ClipsState> ClipsState::create(Options options)
{
    return std::make_shared<ClipsState>(std::move(options));
}

ClipsState::ClipsState(Options options) : _options(std::move(options)) {}

ClipsState::~ClipsState() = default;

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
    return _options.clock ? _options.clock() : QDateTime::currentDateTime();
}

std::optional<quint64> ClipsState::_stamp() const
{
    try {
        return AppDatabase::shared().writeStamp();
    } catch (const std::exception &e) {
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] change count:" << errorText(e);
        return std::nullopt;
    }
}

std::optional<QString> ClipsState::loadClipsIfChanged()
{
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
    _announcing = true;
    clipsUpdateNotifier().raise();
    _announcing = false;
}

std::optional<QString> ClipsState::loadClips()
{
    std::optional<QString> failure;
    try {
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
        _clips = std::move(clips);
        _labels = std::move(labels);
        _loadedStamp = stamp;
        _recount();
        ++_listRevision;
    } catch (const std::exception &e) {
        // The clips shown stay: a failed read is no reason to show them as gone.
        failure = errorText(e);
        qCDebug(lcClips).noquote() << "❌ [ClipsScreen] load failed:" << *failure;
    }
    _isLoading = false;
    _changed();
    return failure;
}

void ClipsState::_recount()
{
    _counts = clips::countByLabel(_clips);
}

const ClipItem *ClipsState::clipByKey(const QString &key) const
{
    for (const ClipItem &c : _clips)
        if (clips::clipKey(c) == key)
            return &c;
    return nullptr;
}

ClipItem *ClipsState::_find(qint64 topicId, int no)
{
    for (ClipItem &c : _clips)
        if (c.topicId == topicId && c.no == no)
            return &c;
    return nullptr;
}

QList<ClipItem> ClipsState::visibleClips() const
{
    QList<ClipItem> out;
    for (const ClipItem &c : _clips)
        if (c.labelId == _selectedLabelId)
            out.append(c);
    return out;
}

void ClipsState::selectLabel(qint64 id)
{
    if (id == _selectedLabelId)
        return;
    _selectedLabelId = id;
    ++_listRevision;
    _changed();
}

std::optional<QString> ClipsState::removeClip(qint64 topicId, int no)
{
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
        ++_listRevision;
        _changed();
    }
    // Open topics show the clip mark too.
    _announce(before);
    return std::nullopt;
}

std::optional<QString> ClipsState::updateMemo(qint64 topicId, int no, const QString &memo)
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
        _changed();
    }
    _announce(before);
    return std::nullopt;
}

ClipOpenRequest ClipsState::openRequestFor(const ClipItem &clip, std::optional<int> atNo)
{
    ClipOpenRequest r;
    r.topicId = clip.topicId;
    r.title = clip.topicTitle;
    r.commentNo = atNo.value_or(clip.no);
    try {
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
    co_await runReplyCheck(labelId, false);
}

QCoro::Task<std::optional<ClipCheckReport>> ClipsState::runReplyCheck(std::optional<qint64> labelId,
                                                                     bool stopOnNetworkFailure)
{
    if (_isUpdatingThreads || _disposed)
        co_return std::nullopt;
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
        co_await _pause();
    }
    if (_disposed)
        co_return;
    _checkingKey.clear();
    _updateStatusText.clear();
    _changed();
}
