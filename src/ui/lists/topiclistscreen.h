#pragma once
// The 新着 or 人気 section: the board's newest or popular topics as tiles.
// Shows the cached list at once and goes to the board only when nothing is
// cached or when told to refresh (its button, pulling past the top, the
// shell's reload). The newest list has a button that scrolls to the top.
#include "logic/topicmute.h"
#include "logic/topictileactions.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppSpinner;
class KeyboardList;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class TopicListState;
class TopicTile;

class TopicListScreen : public QWidget {
    Q_OBJECT
public:
    // listKind: "new" or "popular" (anything else behaves as "popular").
    // onTopicTap / onTopicNewTabTap are handed unchanged to every tile.
    explicit TopicListScreen(const QString &listKind, TopicOpenAction onTopicTap = {},
                             TopicOpenAction onTopicNewTabTap = {}, QWidget *parent = nullptr);
    ~TopicListScreen() override;

    QString listKind() const;
    TopicListState &state() const { return *_state; }

    // Fetches the list from the board; completes when the fetch (and a
    // failure notice, if any) has finished.
    QCoro::Task<> reload();

    // Widgets, for tests and the shell.
    QList<TopicTile *> tiles() const;
    QToolButton *refreshButton() const { return _refreshButton; }
    QToolButton *scrollToTopButton() const { return _scrollTopButton; } // nullptr for 人気
    QScrollArea *scrollArea() const { return _scroll; }
    KeyboardList *keyboard() const { return _keyboard; }
    // "N件をミュート中": hidden while no topic is muted.
    QPushButton *mutedBar() const { return _mutedBar; }
    bool showsLoadingSpinner() const;

    // Accumulated upward wheel travel at the top of the list that counts as a
    // pull-down (in eighths of a degree, like QWheelEvent::angleDelta).
    static constexpr int pullThreshold = 360;

public slots:
    // The shell's reload: starts a fetch without waiting for it.
    void refresh();
    void scrollToTop();

signals:
    // After every change of the list shown.
    void listChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _rebuildTiles();
    void _updateFetching(bool fetching);
    void _placeScrollTopButton();
    void _startFetch();

    TopicListState *_state;
    TopicOpenAction _onTopicTap;
    TopicOpenAction _onTopicNewTabTap;
    QLabel *_title = nullptr;
    TopicMuteFilter _mute;
    QPushButton *_mutedBar = nullptr;
    Observable::Subscription _muteSub;
    QToolButton *_refreshButton = nullptr;
    AppSpinner *_barSpinner = nullptr;
    QStackedLayout *_content = nullptr;
    QWidget *_loadingPage = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_listBody = nullptr;
    KeyboardList *_keyboard = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QToolButton *_scrollTopButton = nullptr;
    QVariantAnimation *_scrollAnimation = nullptr;
    // Rows given tiles: a screenful until the list has first painted, then all.
    qsizetype _tileLimit;
    QHash<qint64, TopicTile *> _tilesById;
    QList<TopicTile *> _tileOrder;
    QWidget *_pullIndicator = nullptr;
    QTimer *_pullReset = nullptr;
    int _pullTravel = 0;
};
