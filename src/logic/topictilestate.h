#pragma once
// The state behind one topic tile: what the machine holds of its topic
// (comments stored, reading position, draft) and the wait for a clicked
// topic's comments. The tile widget draws it; this class knows no widgets.
#include "logic/topictilecontroller.h"
#include "logic/topictiledata.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class TopicTileState : public QObject, public TileRefreshable {
    Q_OBJECT
public:
    // Pauses of the refresh and of the wait for a clicked topic; tests shorten them.
    struct Timing {
        std::chrono::milliseconds refreshPause{100};
        std::chrono::milliseconds pollInterval{500};
        int pollAttempts = 20;
    };
    static Timing &timing();

    // `topic` is shared with the hosting screen's list: stored values read by
    // a refresh are written into it. Registers with `controller` (if any; it
    // must outlive the tile) and starts a refresh.
    TopicTileState(std::shared_ptr<Json> topic, TopicTileController *controller, QObject *parent = nullptr);
    ~TopicTileState() override;

    std::shared_ptr<Json> topic() const { return _topic; }
    qint64 topicId() const;
    qint64 tileTopicId() const override { return topicId(); }

    bool isCached() const { return _isCached; }
    qint64 savedNo() const { return _savedNo; }
    bool hasDraft() const { return _hasDraft; }
    bool isOpening() const { return _isOpening; }

    // Read from the topic map afresh each time.
    QString title() const;
    QString thumb() const;
    // Read from the topic map when it is given or changed (not at every
    // layout and paint): the count, the posting text and its date.
    qint64 commentCount() const { return _count; }
    QString postedText() const { return _posted; }
    // Cheap: the age is worked out from the date read, so the tile asks at every paint.
    TopicTileDisplayData displayData(const QDateTime &now = QDateTime::currentDateTime()) const;

    // New input for the same tile (the screen replaced its list): another
    // topic resets and refreshes; a changed comment count refreshes.
    void setTopic(std::shared_ptr<Json> topic);

    QCoro::Task<> refreshCacheState() override;
    // What refreshCacheState does, for several tiles from one read of the
    // store (one query per kind for all of them) and one pause: a list's
    // refresh, instead of a query and a pause per row. A tile destroyed or
    // given another topic meanwhile is skipped; a failed read reaches the caller.
    static QCoro::Task<> refreshTogether(QList<TopicTileState *> tiles);
    // A click on a topic whose comments are not stored yet shows the opening
    // spinner until they arrive or the wait runs out. Not awaited by the click.
    void startOpeningIfUncached();
    QCoro::Task<> pollForCache();

signals:
    void changed();

private:
    void _readShown();
    // Step one of a refresh: the stored row improves what the board sent.
    void _takeStoredRow(const Json &row);

    std::shared_ptr<Json> _topic;
    qint64 _count = 0;
    QString _posted;
    std::optional<QDate> _postedDay;
    TopicTileController *_controller;
    bool _isCached = false;
    qint64 _savedNo = 0;
    bool _hasDraft = false;
    bool _isOpening = false;
    // Counts polls so a newer wait supersedes an older one.
    int _pollRun = 0;
};
