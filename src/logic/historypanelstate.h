#pragma once
// The logic of the history panel above the tab bar: the watched topics newest
// view first, whether the panel is collapsed and how high it is (both kept in
// the preferences), and removal, which tells every history view.
#include "logic/topictilecontroller.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

class HistoryPanelState : public QObject {
    Q_OBJECT
public:
    static constexpr double minHeight = 80;
    static constexpr double maxHeight = 500;
    static constexpr double defaultHeight = 200;
    static double clampHeight(double height);

    explicit HistoryPanelState(QObject *parent = nullptr);
    ~HistoryPanelState() override;

    QList<std::shared_ptr<Json>> topics() const { return _topics; }
    bool isLoading() const { return _isLoading; }
    bool isCollapsed() const { return _collapsed; }
    // Height of the expanded list block, without the drag handle.
    double panelHeight() const { return _panelHeight; }
    // Loading and an empty history take no space at all.
    bool isShown() const { return !_isLoading && !_topics.isEmpty(); }
    TopicTileController &tileController() { return _tileController; }

    // "history_panel_collapsed" and "history_panel_height" (clamped).
    void loadPrefs();
    // A failed read keeps the list shown.
    QCoro::Task<> loadWatchedTopics();
    // Stored first, then shown.
    void setCollapsed(bool collapsed);
    // While dragging: shown at once, clamped, not stored.
    void setPanelHeight(double height);
    // When the drag ends.
    void savePanelHeight(double height);
    // Drops the topic from the history (its comments stay) and raises the
    // history counter, so this panel and the 履歴 section reload.
    QCoro::Task<> removeItem(qint64 id);

signals:
    void changed();

private:
    QList<std::shared_ptr<Json>> _topics;
    bool _isLoading = true;
    bool _collapsed = false;
    double _panelHeight = defaultHeight;
    TopicTileController _tileController;
    Observable::Subscription _historySubscription;
};
