#pragma once
// The logic of the 検索 section: a keyword search of the board's topics,
// page by page. Only the answer to the latest request is applied (answers
// may arrive in any order); the page number advances only when a page
// arrived, so a failed page is asked for again; an empty page ends paging.
#include "core/records.h"
#include "logic/topictilecontroller.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class SearchState : public QObject {
    Q_OBJECT
public:
    // The list asks for the next page within this many points of its end.
    static constexpr int loadMoreDistance = 200;

    static QString failurePrefix();                                   // "検索に失敗しました: "
    static QString countLine(const QString &query, int totalCount);   // 「query」の検索結果: N件
    static QString noMatchText(const QString &query);                 // 「query」に該当するトピックがありません
    // A result as the tiles read it: "id", "title", "comments", "posted_at", "thumb".
    static Json topicToMap(const Topic &topic);

    explicit SearchState(QObject *parent = nullptr);
    ~SearchState() override;

    QList<Topic> topics() const { return _topics; }
    bool isLoading() const { return _isLoading; }
    QString currentQuery() const { return _currentQuery; }
    int currentPage() const { return _currentPage; } // the last page that arrived
    int totalCount() const { return _totalCount; }
    bool hasMore() const { return _hasMore; }
    // The keyword of a new search that failed (empty once one succeeds or the
    // field is cleared): the screen says so instead of showing the previous
    // keyword's results header over an empty list.
    QString failedQuery() const { return _failedQuery; }
    static QString failedText(const QString &query); // 「query」を検索できませんでした
    TopicTileController &tileController() { return _tileController; }

    // A new search (an empty query clears the results), or with loadMore the
    // page after the last one that arrived. A search submitted while another
    // runs supersedes it.
    QCoro::Task<> performSearch(QString query, bool loadMore = false); // a copy: the caller's text may go first
    // The next page, unless a request runs, nothing more is expected, or no
    // search has succeeded.
    QCoro::Task<> loadMore();
    // The field's clear button: no results, no query; in-flight answers are dropped.
    void clearResults();
    // Whether the list, `distanceToEnd` points from its end, should ask for more.
    bool wantsMore(int distanceToEnd) const;

signals:
    void changed();
    // A failed search or page, with the text to show.
    void failed(const QString &message);

private:
    QList<Topic> _topics;
    bool _isLoading = false;
    QString _currentQuery;
    QString _failedQuery;
    int _currentPage = 1;
    int _totalCount = 0;
    bool _hasMore = true;
    // Stamps each request; an answer whose stamp is not the latest is dropped.
    quint64 _generation = 0;
    TopicTileController _tileController;
};
