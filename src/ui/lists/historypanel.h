#pragma once
// Recently read topics above the tab bar, newest first, whatever section is
// selected: thumbnails and a remove button on every row. Collapses to a
// 28-point bar "最近見たトピック"; its lower edge drags between 80 and 500
// points. Both are kept across runs. Takes no space while loading or empty.
#include "logic/topicmute.h"
#include "logic/topictileactions.h"
#include "storage/notifiers.h"

#include <QWidget>

#include <memory>

class HistoryPanelState;
class QPushButton;
class QScrollArea;
class QToolButton;
class TopicTile;
class TopicTileColumn;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedHeight = 28;
    static constexpr int handleHeight = 6;

    // When the watched topics are first read: at once, or when load() is
    // called (start-up reads them once the window has painted).
    enum class FirstLoad { atOnce, onRequest };

    explicit HistoryPanel(TopicOpenAction onTopicTap = {}, TopicOpenAction onTopicNewTabTap = {},
                          QWidget *parent = nullptr, FirstLoad firstLoad = FirstLoad::atOnce);
    ~HistoryPanel() override;

    HistoryPanelState &state() const { return *_state; }
    // Reads the watched topics again.
    void load();

    // Widgets, for tests.
    QWidget *collapsedBar() const { return _collapsedBar; }
    QWidget *expandedBlock() const { return _block; }
    QToolButton *collapseButton() const { return _collapseButton; }
    QWidget *dragHandle() const { return _handle; }
    QList<TopicTile *> tiles() const;

private:
    void _rebuild();
    void _applyBackground();

    HistoryPanelState *_state;
    TopicOpenAction _onTopicTap;
    TopicOpenAction _onTopicNewTabTap;
    QWidget *_collapsedBar = nullptr;
    QWidget *_block = nullptr;
    QToolButton *_collapseButton = nullptr;
    QScrollArea *_scroll = nullptr;
    TopicTileColumn *_column = nullptr;
    QWidget *_handle = nullptr;
    Observable::Subscription _settingsSubscription;
    std::unique_ptr<TopicMuteFilter> _mute;
    QPushButton *_mutedBar = nullptr;
    Observable::Subscription _muteSubscription;
};
