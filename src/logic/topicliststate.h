#pragma once
// The logic of a 新着 or 人気 list screen: the cached list first, the board
// on request, the cache again when the board fails, one row refreshed after
// its topic was read, and the removal of a topic's stored comments.
#include "logic/topictilecontroller.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

class TopicListState : public QObject {
    Q_OBJECT
public:
    // Shows a notice to the user and completes when it has gone.
    using Notice = std::function<QCoro::Task<>(const QString &message)>;

    static QString failureNotice(); // "データの更新に失敗しました（キャッシュを使用）"

    // Any kind other than "new" is the popular list.
    explicit TopicListState(const QString &listKind, QObject *parent = nullptr);
    ~TopicListState() override;

    QString listKind() const { return _listKind; }
    bool isNewList() const { return _listKind == QLatin1String("new"); }
    QString cacheKey() const { return _cacheKey; }

    // Entries are shared with the tiles, which write stored values into them.
    QList<std::shared_ptr<Json>> topics() const { return _topics; }
    bool isLoading() const { return _isLoading; }
    bool isFetching() const { return _isFetching; }
    TopicTileController &tileController() { return _tileController; }

    void setNotice(Notice notice) { _notice = std::move(notice); }

    // The first load: the cached list without any request, else the board.
    QCoro::Task<> loadFromCache();
    // Fetches, stores and shows the board's list; on failure shows what the
    // cache holds (never replacing a list already shown) and the notice. A
    // call while one runs returns at once.
    QCoro::Task<> fetchFromServer();
    QCoro::Task<> reload() { return fetchFromServer(); }
    // After a topic opened from row `index` was closed: its stored count,
    // posting time and thumbnail replace the row's. Failures are only logged.
    QCoro::Task<> onAfterPopFromTile(int index, qint64 id);
    QCoro::Task<> updateTopicInList(int index, qint64 id);
    // Forgets the topic's stored comments and its place in the history; the
    // row stays.
    QCoro::Task<> removeCommentsCache(qint64 id);

signals:
    // The list or the loading state changed (one signal per change).
    void changed();
    void fetchingChanged(bool fetching);

private:
    void _setTopics(const Json &list);
    void _setFetching(bool fetching);

    QString _listKind;
    QString _cacheKey;
    QList<std::shared_ptr<Json>> _topics;
    bool _isLoading = true;
    bool _isFetching = false;
    TopicTileController _tileController;
    Notice _notice;
};
