/*
 * Builds and wires the desktop pieces around one window and shell. The constructor creates the
 * optional tray and the notifier, then the NewsAnnouncer fed by the 履歴 and クリップ check results,
 * then the BackgroundWatch whose runs call _runChecks. start() subscribes to DesktopSettings, and
 * _apply() reconfigures the watch, the tray and the quit behaviour at each change. Both screens
 * are looked up by section id and may be absent, so every use checks them first.
 */
#include "desktop/desktopintegration.h"

#include "desktop/desktopnotifier.h"
#include "desktop/newsannouncer.h"
#include "desktop/trayicon.h"
#include "logic/favoritesstate.h"
#include "storage/desktopsettings.h"
#include "ui/clips/clipsscreen.h"
#include "ui/lists/favoritesscreen.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"

#include <QApplication>
#include <QTimer>

DesktopIntegration::DesktopIntegration(DesktopWindow &window, MacShell &shell, DesktopSettings &settings,
                                       std::unique_ptr<DesktopNotifier> notifier, Options options, QObject *parent)
    : QObject(parent), _window(window), _shell(shell), _settings(settings), _options(options),
      _history(qobject_cast<FavoritesScreen *>(shell.sectionScreen(QStringLiteral("tab_favorites")))),
      _clips(qobject_cast<ClipsScreen *>(shell.sectionScreen(QStringLiteral("tab_clips"))))
{
    if (trayAvailable()) {
        // The tray's lambdas capture this; _watch is only created further down, but the check
        // action dereferences it only when the reader picks it.
        _tray = std::make_unique<TrayIcon>(TrayIcon::Actions{
            [this] { _window.bringToFront(); },
            [this] { _watch->runNow(); },
            [this] { _window.quit(); },
        });
    }
    // A notifier passed in wins; otherwise the system one gets the tray's icon, or null when there
    // is no tray.
    _notifier = notifier ? std::move(notifier) : makeSystemNotifier(_tray ? _tray->icon() : nullptr);

    NewsAnnouncer::Openers openers;
    // The window counts as active only when it is visible, not minimised and the active window.
    openers.windowActive = [this] { return _window.isVisible() && !_window.isMinimized() && _window.isActiveWindow(); };
    openers.bringToFront = [this] { _window.bringToFront(); };
    openers.openTopic = [this](const checknews::OpenTopic &t) {
        _shell.openInNew(t.topicId, t.title, t.commentCount, t.postedAt);
    };
    openers.openClip = [this](const ClipOpenRequest &r) {
        _shell.openInNew(r.topicId, r.title, r.commentCount, r.postedAt, r.commentNo);
    };
    openers.openSection = [this](const QString &id) { _shell.selectSection(id); };
    _announcer = std::make_unique<NewsAnnouncer>(*_notifier, _settings, std::move(openers));

    if (_history)
        connect(&_history->state(), &FavoritesState::checkFinished, _announcer.get(), &NewsAnnouncer::historyChecked);
    if (_clips)
        _clips->state().setCheckFinishedHandler([announcer = QPointer<NewsAnnouncer>(_announcer.get())](const ClipCheckReport &r) {
            if (announcer)
                announcer->clipsChecked(r);
        });

    // The second callback tells the watch whether a check by hand is under way, from either
    // screen's state.
    _watch = std::make_unique<BackgroundWatch>([this] { return _runChecks(); }, [this] { return _manualCheckRuns(); });
    if (_tray) {
        connect(_watch.get(), &BackgroundWatch::runStarted, this, [this] { _tray->setChecking(true); });
        connect(_watch.get(), &BackgroundWatch::runFinished, this, [this] { _tray->setChecking(false); });
    }
    // Closing the window hides it only while the tray icon is shown.
    _window.setHideOnClose([this] { return _tray && _tray->isVisible(); });

    // A run that fell due during a check by hand starts as soon as that ends.
    if (_history)
        connect(&_history->state(), &FavoritesState::metaUpdatingChanged, _watch.get(), [watch = _watch.get()](bool running) {
            if (!running)
                watch->poll();
        });
    _clipsRunSub = clipsUpdatingNotifier().listen([watch = _watch.get()] {
        if (!clipsUpdatingNotifier().value())
            QTimer::singleShot(0, watch, &BackgroundWatch::poll);
    });
}

DesktopIntegration::~DesktopIntegration()
{
    // Both callbacks capture this and are held by objects this class only refers to, so they are
    // cleared here.
    _window.setHideOnClose({});
    if (_clips)
        _clips->state().setCheckFinishedHandler({});
}

bool DesktopIntegration::trayAvailable() const { return _options.trayAvailable.value_or(TrayIcon::available()); }

void DesktopIntegration::start(bool boardReachable)
{
    // Subscribing and then applying once makes the first state match the current settings, and
    // every later change follows.
    _settingsSub = _settings.listen([this] { _apply(); });
    _apply();
    if (!boardReachable)
        _watch->noteUnreachableAtStart();
}

void DesktopIntegration::_apply()
{
    // A development interval forces the watch on even when 設定 turns it off. For example, a
    // one-minute option runs every minute whatever watchIntervalMinutes holds.
    const bool watching = _options.watchInterval || _settings.watchEnabled();
    _watch->configure(watching, _options.watchInterval.value_or(std::chrono::minutes(_settings.watchIntervalMinutes())));
    const bool inTray = _tray && _settings.closeToTray();
    if (_tray)
        _tray->setVisible(inTray);
    // In the tray the window's close only hides it: the program ends by 終了 or Quit.
    QApplication::setQuitOnLastWindowClosed(!inTray);
}

bool DesktopIntegration::_manualCheckRuns() const
{
    return (_history && _history->state().isMetaUpdating()) || (_clips && _clips->state().isUpdatingThreads());
}

QCoro::Task<BackgroundWatch::Outcome> DesktopIntegration::_runChecks()
{
    // The coroutine can outlive this object across each co_await, so self is checked after a
    // suspension before any member is touched again.
    QPointer<DesktopIntegration> self(this);
    BackgroundWatch::Outcome outcome;
    if (_history) {
        // The list as stored now: topics read since the last reload are checked too.
        QPointer<FavoritesScreen> history = _history;
        co_await history->state().loadWatchedTopics();
        if (!self || !history)
            co_return outcome;
        const std::optional<HistoryCheckReport> report =
            co_await history->state().runCheck(FavoritesState::OnNetworkFailure::stop);
        if (report && report->networkFailed) {
            outcome.networkFailed = true;
            co_return outcome; // the clips would meet the same wall
        }
    }
    if (!self || !_clips)
        co_return outcome;
    // A hidden クリップ reads its clips only when shown: read them for the check.
    if (!_clips->isVisible())
        _clips->reload();
    // Holding a shared_ptr keeps the clips state alive through the awaited check. After the await
    // only the local outcome is used.
    std::shared_ptr<ClipsState> clips = _clips->state().shared_from_this();
    const std::optional<ClipCheckReport> report = co_await clips->runReplyCheck(std::nullopt, true);
    // A check that returned no report counts as no network failure.
    outcome.networkFailed = report && report->networkFailed;
    co_return outcome;
}
