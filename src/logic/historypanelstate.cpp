/*
 * Keeps the history panel's list of watched topics, its collapsed flag and its height, reading the
 * flag and height from the preferences and writing them back. The constructor subscribes to the
 * history notifier, so each notification reloads the list through loadWatchedTopics. Every height
 * passes through clampHeight before it is shown or stored.
 */
#include "logic/historypanelstate.h"

#include "core/json.h"
#include "logic/watchedtopics.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lumieHistoryPanel, "lumie.history")

double HistoryPanelState::clampHeight(double height)
{
    // A NaN or infinite height falls back to defaultHeight, since std::clamp would hand a NaN back
    // unchanged; otherwise 30 gives 80 and 900 gives 500.
    if (!std::isfinite(height))
        return defaultHeight;
    return std::clamp(height, minHeight, maxHeight);
}

HistoryPanelState::HistoryPanelState(QObject *parent) : QObject(parent)
{
    // Each notification starts a wrapper coroutine that awaits the reload and logs any exception,
    // so an exception never escapes from a task nobody awaits.
    _historySubscription = historyUpdateNotifier().listen([this] {
        [](QCoro::Task<> task) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (const std::exception &e) {
                qCDebug(lumieHistoryPanel) << "⚠️ [HistoryPanel _loadWatchedTopics]" << e.what();
            }
        }(loadWatchedTopics());
    });
}

HistoryPanelState::~HistoryPanelState() = default;

void HistoryPanelState::loadPrefs()
{
    const Preferences &prefs = Preferences::shared();
    // A missing preference means the panel starts expanded.
    _collapsed = prefs.getBool(PrefKeys::historyPanelCollapsed).value_or(false);
    std::optional<double> height = prefs.getReal(PrefKeys::historyPanelHeight);
    if (!height) {
        // A hand-edited file may hold a whole number.
        if (const auto whole = prefs.getInt(PrefKeys::historyPanelHeight))
            height = double(*whole);
    }
    // A stored height is clamped as well, and a missing one gives defaultHeight.
    _panelHeight = clampHeight(height.value_or(defaultHeight));
    emit changed();
}

QCoro::Task<> HistoryPanelState::loadWatchedTopics()
{
    QPointer<HistoryPanelState> self(this);
    try {
        QList<std::shared_ptr<Json>> topics;
        // The new list is built apart and swapped in only after the read and the sort succeed, so
        // a failed read leaves the previous topics in place.
        for (Json &row : watchedtopics::sortedNewestFirst(api_service::getWatchedTopics()))
            topics.append(std::make_shared<Json>(std::move(row)));
        _topics = std::move(topics);
    } catch (const std::exception &e) {
        qCDebug(lumieHistoryPanel) << "⚠️ [HistoryPanel _loadWatchedTopics]" << e.what();
    }
    // Loading ends even after a failed read, so isShown can turn true with the old list.
    _isLoading = false;
    emit changed();
    // The tiles are refreshed only after the new list has been announced; the returned task
    // completes once that refresh does.
    co_await _tileController.refreshAll(true);
}

void HistoryPanelState::setCollapsed(bool collapsed)
{
    // The flag is stored even when it is unchanged, so the preference always holds the last call;
    // changed is emitted only on a real change.
    Preferences::shared().setBool(PrefKeys::historyPanelCollapsed, collapsed);
    if (_collapsed == collapsed)
        return;
    _collapsed = collapsed;
    emit changed();
}

void HistoryPanelState::setPanelHeight(double height)
{
    const double clamped = clampHeight(height);
    // The comparison is made after clamping, so a drag that stays past a bound emits changed once,
    // not on every move.
    if (clamped == _panelHeight)
        return;
    _panelHeight = clamped;
    emit changed();
}

void HistoryPanelState::savePanelHeight(double height)
{
    setPanelHeight(height);
    // The clamped value that is shown gets stored, not the raw argument.
    Preferences::shared().setReal(PrefKeys::historyPanelHeight, _panelHeight);
}

QCoro::Task<> HistoryPanelState::removeItem(qint64 id)
{
    // _topics is not touched here; the list is updated through the history subscription set up in
    // the constructor.
    api_service::removeWatchedTopicId(id); // tells every history view, this one too
    co_return;
}
