#pragma once
// What the clips screen shows and does, without widgets: the clips and
// labels read from the store, the selected label, memo and removal, where a
// clip opens, and the on-request check of recent clips for new replies and
// votes (one clip per request, a pause after each) with its progress, the
// clip being checked, the notices and the banners.
//
// Own it through a shared_ptr (create()): a running check keeps it alive and
// stops at its next step once the screen has called dispose().
#include "core/archivetext.h"
#include "logic/clipcollection.h"
#include "logic/clipitem.h"
#include "storage/notifiers.h"
#include "storage/storageapi.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One topic to open, with the topic's stored count and posting time (never
// the clip's own time: written back as the topic's, it would corrupt it).
struct ClipOpenRequest {
    qint64 topicId = 0;
    QString title;
    qint64 commentCount = 0;
    QString postedAt;
    qint64 commentNo = 0; // the comment to show
    bool operator==(const ClipOpenRequest &) const = default;
};

// A banner for a clip that received a reply.
struct ClipReplyBanner {
    QString text;
    ClipOpenRequest open; // at the reply when it is known, else at the clip
};

// What one run of the reply check found.
struct ClipCheckReport {
    QList<ClipReplyBanner> replies; // one per clip with new replies, in check order
    bool networkFailed = false; // the run stopped early: the board could not be reached
};

struct ClipsStateOptions {
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep; // QCoro::sleepFor when empty
    std::function<QDateTime()> clock; // the system clock when empty
    std::chrono::milliseconds pause{2000}; // after every checked clip
};

// True while a check of the clips for new replies runs; other views may show it.
ObservableValue<bool> &clipsUpdatingNotifier();

class ClipsState : public Observable, public std::enable_shared_from_this<ClipsState> {
public:
    using Options = ClipsStateOptions;

    static std::shared_ptr<ClipsState> create(Options options = {});
    explicit ClipsState(Options options = {});
    ~ClipsState() override;

    // The screen is gone: a running check ends at its next step, nothing is announced.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // Reads clips and labels again (clips newest first). On a store failure
    // the clips and labels shown stay, and the error's text is answered.
    std::optional<QString> loadClips();
    // The same, only when the store was written since the last read: showing
    // the screen again or activating the window reads nothing otherwise.
    std::optional<QString> loadClipsIfChanged();
    // True while this state raises clipsUpdateNotifier for its own change
    // (its list already shows it): its screen need not read again.
    bool isAnnouncing() const { return _announcing; }

    const QList<ClipItem> &clips() const { return _clips; }
    const QList<ClipLabelItem> &labels() const { return _labels; }
    const ClipItem *clipByKey(const QString &key) const;
    // The clips of the selected chip that pass the filter, in display order.
    const QList<ClipItem> &visibleClips() const { return _shown; }
    // Their keys (clipKey), in the same order.
    const QStringList &visibleKeys() const { return _shownKeys; }
    // The chips: すべて, then the labels. Counts by label id, すべて's too.
    QList<ClipLabelItem> chipLabels() const;
    const QHash<qint64, int> &labelCounts() const { return _counts; }
    // 0 until the first read; then the chip clips::defaultLabelId gives,
    // unless the reader chose one. clips::allLabelsId is すべて.
    qint64 selectedLabelId() const { return _selectedLabelId; }
    void selectLabel(qint64 id);

    // The filter over the shown clips: the typed text, read as the archive
    // search reads a query.
    void setFilter(const QString &typed);
    QString filterText() const { return _filterTyped; }
    bool isFiltering() const { return !_filter.isEmpty(); }
    // The typed text was longer than a query may be, and was cut.
    bool isFilterTruncated() const { return _filter.truncated; }
    // Kept in the preferences ("clips_order").
    clips::ClipOrder order() const { return _order; }
    void setOrder(clips::ClipOrder order);

    // The cards the reader chose, and the current card. Changing them
    // notifies without a new list revision.
    const ClipSelection &selection() const { return _selection; }
    void toggleSelected(const QString &key);
    void extendSelection(const QString &key, bool add);
    void selectAllShown();
    void clearSelection();
    void setCurrentCard(const QString &key, bool keepAnchor = false);
    bool isLoading() const { return _isLoading; }
    // Raised when the clip list, the labels or the selection change (not on
    // memo, vote or progress changes, which keep the cards in place).
    quint64 listRevision() const { return _listRevision; }

    // The store is changed first; the list follows when that succeeded.
    std::optional<QString> removeClip(qint64 topicId, qint64 no);
    // Several at once, in one write. A removal answers what it removed, for
    // restoreClips; a failure changes neither the store nor the list.
    struct Removal {
        std::optional<QString> failure;
        QList<api_service::RemovedClip> removed;
    };
    Removal removeClips(const QStringList &keys);
    std::optional<QString> restoreClips(const QList<api_service::RemovedClip> &removed);
    std::optional<QString> moveClips(const QStringList &keys, qint64 labelId);
    std::optional<QString> updateMemo(qint64 topicId, qint64 no, const QString &memo);

    // Where the clip opens: its topic at the clipped comment, or at `atNo`.
    static ClipOpenRequest openRequestFor(const ClipItem &clip, std::optional<qint64> atNo = std::nullopt);

    // The reply check. With a label, that label's clips; with none, every label's.
    // A second start while one runs is ignored. Completes when the run ends.
    QCoro::Task<> startBackgroundThreadUpdate(std::optional<qint64> labelId);
    // The same run, for the background watch: nothing (at once) when a run is
    // active; otherwise what the run found. With stopOnNetworkFailure the run
    // ends at the first clip the board could not be asked about.
    QCoro::Task<std::optional<ClipCheckReport>> runReplyCheck(std::optional<qint64> labelId, bool stopOnNetworkFailure);
    // Called at the end of every run that was not stopped by dispose().
    void setCheckFinishedHandler(std::function<void(const ClipCheckReport &)> handler) { _onFinished = std::move(handler); }
    bool isUpdatingThreads() const { return _isUpdatingThreads; }
    QString updateStatusText() const { return _updateStatusText; }
    // The key (clipKey) of the clip being checked, empty when none.
    QString checkingKey() const { return _checkingKey; }
    QString badge(const QString &key) const { return _updateBadges.value(key); }
    const QHash<QString, QString> &badges() const { return _updateBadges; }
    void setBannerHandler(std::function<void(const ClipReplyBanner &)> handler) { _onBanner = std::move(handler); }

private:
    QCoro::Task<> _backgroundUpdateThreads(std::optional<qint64> labelId, bool stopOnNetworkFailure, ClipCheckReport *report);
    QCoro::Task<> _pause();
    QDateTime _now() const;
    void _changed();
    ClipItem *_find(qint64 topicId, qint64 no);
    void _recount();
    // The shown clips again, after the list, the chip, the filter or the order changed.
    void _reshape();
    // Raises clipsUpdateNotifier after a change this state made to the store
    // and to its list alike; `stampBefore` is the store's stamp before it.
    void _announce(std::optional<quint64> stampBefore);
    std::optional<quint64> _stamp() const;

    Options _options;
    QList<ClipItem> _clips;
    QList<ClipLabelItem> _labels;
    QHash<qint64, int> _counts;
    qint64 _selectedLabelId = 0;
    bool _labelChosen = false; // by the reader, or by the first read
    QList<ClipItem> _shown;
    QStringList _shownKeys;
    QString _filterTyped;
    archivetext::Query _filter;
    clips::ClipOrder _order = clips::ClipOrder::clipped;
    QHash<QString, QString> _haystacks; // clipKey → clips::filterText, filled as the filter reads
    ClipSelection _selection;
    bool _isLoading = true;
    bool _isUpdatingThreads = false;
    QString _updateStatusText;
    QString _checkingKey;
    QHash<QString, QString> _updateBadges;
    quint64 _listRevision = 0;
    std::optional<quint64> _loadedStamp; // the store's write stamp when last read
    bool _announcing = false;
    bool _disposed = false;
    std::function<void(const ClipReplyBanner &)> _onBanner;
    std::function<void(const ClipCheckReport &)> _onFinished;
};
