#pragma once
// The logic of the 履歴 section: the watched topics newest view first, their
// removal, a reload on every change of the history counter, and the
// new-comment check that asks the board about one topic at a time with a
// pause after each request, skipping topics posted more than 31 days ago.
#include "logic/topictilecontroller.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

// What one run of the new-comment check found.
struct HistoryCheckReport {
    struct Grown {
        qint64 id = 0;
        QString title;
        qint64 oldCount = 0;
        qint64 newCount = 0;
        QString postedAt;
    };
    QList<Grown> grown; // in the order they were found
    bool networkFailed = false; // the run stopped early: the board could not be reached
};

class FavoritesState : public QObject {
    Q_OBJECT
public:
    // How the check's pause is waited; tests hand in one that returns at once.
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    using Clock = std::function<QDateTime()>;
    static constexpr std::chrono::milliseconds checkPause{5000};

    explicit FavoritesState(QObject *parent = nullptr);
    ~FavoritesState() override;

    // Entries are shared with the tiles, which write stored values into them.
    QList<std::shared_ptr<Json>> topics() const { return _topics; }
    bool isLoading() const { return _isLoading; }
    bool isRefreshing() const { return _isRefreshing; }
    bool isMetaUpdating() const { return _isMetaUpdating; }
    QString progressText() const { return _progressText; }
    TopicTileController &tileController() { return _tileController; }

    void setSleeper(Sleeper sleeper) { _sleeper = std::move(sleeper); }
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Re-reads the history. A call while one runs is folded into one more
    // read after it, so a change made meanwhile is not missed.
    QCoro::Task<> loadWatchedTopics();
    // The manual refresh: reload, then start the check (not awaited). A call
    // while one refresh runs returns at once.
    QCoro::Task<> refreshWatched();
    // Starts the check unless one is running.
    void startBackgroundMetaUpdate();
    // What a network failure does to a run: the check started by hand goes
    // on with the next topic; the background watch stops at the first one.
    enum class OnNetworkFailure { goOn, stop };
    // Runs the check unless one is running (then nothing, at once); completes
    // when the run has ended, with what it found.
    QCoro::Task<std::optional<HistoryCheckReport>> runCheck(OnNetworkFailure onFailure);
    // One pass of the check over a copy of the list.
    QCoro::Task<> runMetaUpdateLoop();
    // Forgets the topic and its stored comments (clipped ones stay); the
    // history counter is not raised.
    QCoro::Task<> removeFromWatch(qint64 id);
    // After a full-page topic opened from a tile was closed.
    QCoro::Task<> onDetailReturned();

signals:
    // The list or the loading state changed.
    void changed();
    void progressChanged(const QString &text);
    void metaUpdatingChanged(bool running);
    // A watched topic has more comments than were stored.
    void newComments(qint64 id, const QString &title, qint64 oldCount, qint64 newCount, const QString &postedAt);
    // A run of the check ended (however it was started), with what it found.
    void checkFinished(const HistoryCheckReport &report);

private:
    void _setProgress(const QString &text);
    QCoro::Task<HistoryCheckReport> _runAndClear(OnNetworkFailure onFailure);
    QCoro::Task<> _runLoop(OnNetworkFailure onFailure, HistoryCheckReport *report);
    QCoro::Task<> _checkOne(Json entry, QDateTime now, bool *requested, HistoryCheckReport *report);

    QList<std::shared_ptr<Json>> _topics;
    bool _isLoading = true;
    bool _isLoadRunning = false;
    bool _reloadPending = false;
    bool _isRefreshing = false;
    bool _isMetaUpdating = false;
    QString _progressText;
    TopicTileController _tileController;
    Sleeper _sleeper;
    Clock _clock;
    Observable::Subscription _historySubscription;
};
