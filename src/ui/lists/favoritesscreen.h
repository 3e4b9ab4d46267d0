#pragma once
// The 履歴 section: the topics the user has read, newest view first, without
// thumbnails. Reloads whenever the history changes. Its refresh button (and
// the empty state's "再読み込み") checks every watched topic against the
// board, one request every five seconds, showing "チェック中: i / N 件" and a
// toast for each topic that grew; the toast opens the topic.
#include "logic/topictileactions.h"

#include <QCoroTask>
#include <QWidget>

class AppSpinner;
class FavoritesState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class TopicTile;
class TopicTileColumn;

class FavoritesScreen : public QWidget {
    Q_OBJECT
public:
    explicit FavoritesScreen(TopicOpenAction onTopicTap = {}, TopicOpenAction onTopicNewTabTap = {},
                             QWidget *parent = nullptr);
    ~FavoritesScreen() override;

    FavoritesState &state() const { return *_state; }

    // The shell's reload: the list only, never the check.
    void reload();
    // The refresh button: reload, then the new-comment check.
    void refreshWatched();

    // Widgets, for tests.
    QList<TopicTile *> tiles() const;
    QToolButton *refreshButton() const { return _refreshButton; }
    QPushButton *emptyReloadButton() const { return _emptyReload; }
    QWidget *progressStrip() const { return _strip; }
    QString progressText() const;
    QScrollArea *scrollArea() const { return _scroll; }
    bool showsLoadingSpinner() const;
    bool showsEmptyState() const;

private:
    void _rebuild();
    void _onProgress(const QString &text);
    void _onMetaUpdating(bool running);
    void _announce(qint64 id, const QString &title, qint64 oldCount, qint64 newCount, const QString &postedAt);

    FavoritesState *_state;
    TopicOpenAction _onTopicTap;
    TopicOpenAction _onTopicNewTabTap;
    QToolButton *_refreshButton = nullptr;
    AppSpinner *_barSpinner = nullptr;
    QStackedLayout *_content = nullptr;
    QWidget *_loadingPage = nullptr;
    QWidget *_emptyPage = nullptr;
    QPushButton *_emptyReload = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_strip = nullptr;
    QLabel *_stripText = nullptr;
    TopicTileColumn *_column = nullptr;
};
