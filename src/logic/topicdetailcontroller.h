#pragma once
// Everything one open topic needs in memory: its comments in board order
// (remote ones by number, then the local ones), an index by number, the
// board's total, which comments are clipped, whether a draft exists and the
// saved reading position. Comments come from the database when the topic
// was read before, else as a first page from the board; newer ones as
// deltas after the highest number held; on request as a hard reload.
//
// Observable: the view redraws on every notification; after dispose nothing
// is announced any more. Tasks that are still running may complete and
// change state: own the controller through a shared_ptr (create()) so they
// keep it alive until they end.
#include "core/records.h"
#include "logic/readingposition.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct TopicDetailOptions {
    ReadingPosition::Clock clock;   // "now"; the system clock when empty
    int deltaThrottleMs = 1000;     // counted from the start of the previous delta
    ReadingPositionTimings position;
    // How ensureContainsNo waits out the throttle; a timer when empty.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
};

class TopicDetailController : public Observable, public std::enable_shared_from_this<TopicDetailController> {
public:
    using Options = TopicDetailOptions;
    static constexpr int kPageLimit = 500;
    static constexpr int kEnsureMaxDeltas = 8;
    static constexpr int kOldTopicDays = 30;

    TopicDetailController(qint64 topicId, QString title, qint64 commentCount, QString postedAt, bool rememberPosition,
                          Options options = {});
    static std::shared_ptr<TopicDetailController> create(qint64 topicId, const QString &title, qint64 commentCount,
                                                         const QString &postedAt, bool rememberPosition,
                                                         Options options = {});
    ~TopicDetailController() override;

    // Draft, saved position, clips, the my-comment label, the history entry,
    // then the stored comments (no request) or a first page. The label and
    // the history entry failing to be stored is logged and kept in
    // bookkeepingRefused(); failures of the other local steps reach the
    // caller with isLoading still set.
    QCoro::Task<> init();
    // Whether init() could not store the history entry or the my-comment label.
    bool bookkeepingRefused() const { return _bookkeepingRefused; }
    // Board failures are logged ("API Error: ...") and end the loading with
    // loadError() set; whatever the store holds of the topic (its clips, say)
    // is shown meanwhile.
    QCoro::Task<> fetchFirstPage();
    // Comments after the highest number held; the number added. Board
    // failures reach the caller after the flags are reset.
    QCoro::Task<int> fetchDelta();
    // Forgets comments and reading position, loads the first page again. A
    // failure keeps what was shown and sets loadError().
    QCoro::Task<> hardReload();
    // The first page again after it failed (the view's 再試行): loading
    // until it ends, then as fetchFirstPage. Nothing while a load runs.
    QCoro::Task<> retryFirstPage();
    // Why the last first page or reload failed, as the reader reads it (the
    // failure's message without its kind); none after one succeeded.
    const std::optional<QString> &loadError() const { return _loadError; }
    // Deltas (at most 8) until a comment with that number is held: true once
    // it is. A delta the throttle refuses is waited for, not taken as the end
    // (a far jump needs several in a row); false when the board has no such
    // comment yet or the controller was disposed. A failed delta reaches the caller.
    QCoro::Task<bool> ensureContainsNo(qint64 no);

    std::optional<Comment> getCommentByNo(qint64 no) const;
    CommentUserStatus getUserStatus(qint64 no) const;
    bool isClipped(qint64 no) const { return _clippedLabelIds.contains(no); }
    // A vote the board accepted shows at once; the stored comment keeps the
    // counts last received from the board.
    void addVoteInMemory(qint64 no, bool plus)
    {
        const auto it = _indexByNo.constFind(no);
        if (it == _indexByNo.cend())
            return;
        Comment &c = _comments[*it];
        (plus ? c.plus : c.minus) += 1;
        ++_commentsRevision;
        _notify();
    }
    // Clips or unclips; labelId is ignored when unclipping.
    void toggleClip(const Comment &comment, qint64 labelId = 0);
    // Files the reader's own posted comment under `labelId` (the my-comment
    // label): clips it, or moves an existing clip there keeping its memo;
    // never removes a clip.
    void clipAsOwnComment(const Comment &comment, qint64 labelId);
    void checkDraft();
    // New opener data; records the topic as viewed again. No notification.
    void updateMetadata(qint64 commentCount, const QString &postedAt, const QString &title);
    qint64 lastRemoteNo() const;
    // Stable per number for the controller's life: "comment_<no>".
    QString keyForCommentNo(qint64 no);

    // Reading position.
    void _loadSavedScroll() { _position.load(); }
    void saveScrollByIndexAndFraction(int index, double fraction) { _position.schedule(index, fraction); }
    void flushPendingScrollSave() { _position.flush(); }
    void clearScrollFractionOnly() { _position.clearFractionOnly(); }
    void _freezeSaving() { _position.freeze(); }
    bool _savingFrozen() const { return _position.frozen(); }
    static QString _kScrollFrac(qint64 topicId) { return ReadingPosition::_kScrollFrac(topicId); }
    qint64 savedCommentNo() const { return _position.savedCommentNo(); }
    double savedLocalFraction() const { return _position.savedLocalFraction(); }
    const ReadingPosition &readingPosition() const { return _position; }

    // Flushes a pending position, then goes quiet.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // Read-only state.
    qint64 topicId() const { return _topicId; }
    QString title() const { return _title; }
    qint64 commentCount() const { return _commentCount; }
    QString postedAt() const { return _postedAt; }
    bool rememberPosition() const { return _position.rememberPosition(); }
    const QList<Comment> &comments() const { return _comments; }
    // Changes whenever `comments` does, so views can keep what they derived from it.
    quint64 commentsRevision() const { return _commentsRevision; }
    const QHash<qint64, int> &indexByNo() const { return _indexByNo; }
    bool holdsNo(qint64 no) const { return _indexByNo.contains(no); }
    qint64 maxRemoteNo() const { return _maxRemoteNo; }
    qint64 total() const { return _total; }
    bool isLoading() const { return _isLoading; }
    bool isFetchingDelta() const { return _isFetchingDelta; }
    bool hasDraft() const { return _hasDraft; }
    std::optional<qint64> myCommentLabelId() const { return _myCommentLabelId; }
    const QHash<qint64, qint64> &clippedLabelIds() const { return _clippedLabelIds; }

    // A topic is old when postedAt starts with a year/month/day date whose
    // local midnight lies more than 30 whole days before now.
    static bool isOldPostedAt(const QString &postedAt, const QDateTime &now);
    bool _isOld() const { return isOldPostedAt(_postedAt, _now()); }
    // The first page's total: the board's, or the number received without
    // one; raised to the opener's count when everything was received.
    static qint64 firstPageTotal(qint64 received, std::optional<qint64> reported, qint64 commentCount);

private:
    void _notify();
    void _followClipChanges();
    void _announceClipChange();
    quint64 _commentsRevision = 0;
    QDateTime _now() const;
    QList<Comment> _readLocalComments() const;
    void _rebuildIndex();
    void _recordTotal();
    bool _containsAnywhere(qint64 no) const;
    // How long until the throttle lets the next delta go (zero: now).
    std::chrono::milliseconds _deltaWait() const;

    qint64 _topicId;
    QString _title;
    qint64 _commentCount;
    QString _postedAt;
    Options _options;
    ReadingPosition _position;

    QList<Comment> _comments;
    QHash<qint64, int> _indexByNo; // number → index in _comments
    qint64 _maxRemoteNo = 0;
    qint64 _total = 0;
    bool _isLoading = true;
    bool _isFetchingDelta = false;
    std::optional<QString> _loadError;
    std::optional<QDateTime> _lastDeltaAt;
    QHash<qint64, qint64> _clippedLabelIds;
    std::optional<qint64> _myCommentLabelId;
    bool _bookkeepingRefused = false;
    bool _hasDraft = false;
    QHash<qint64, QString> _keysByNo;
    bool _disposed = false;
    bool _announcing = false; // raising clipsUpdateNotifier for its own change
    Observable::Subscription _clipsSub;
};
