#pragma once
// lumie as a desktop citizen, wired around the window and the shell: the
// background watch over the 履歴 and クリップ checks, the notifications of
// their news, and the tray with closing to it. Follows DesktopSettings at
// every change.
#include "desktop/desktopnotifier.h"
#include "logic/backgroundwatch.h"
#include "storage/notifiers.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class ClipsScreen;
class DesktopSettings;
class DesktopWindow;
class FavoritesScreen;
class MacShell;
class NewsAnnouncer;
class TrayIcon;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The watch at this interval whatever 設定 says (a development aid).
        std::optional<std::chrono::minutes> watchInterval;
        // Whether this desktop has a tray (tests); none: ask the toolkit.
        std::optional<bool> trayAvailable;
    };
    // notifier: null for the platform's own.
    DesktopIntegration(DesktopWindow &window, MacShell &shell, DesktopSettings &settings,
                       std::unique_ptr<DesktopNotifier> notifier = {}, Options options = {}, QObject *parent = nullptr);
    ~DesktopIntegration() override;

    // Starts following the settings. boardReachable: false when start-up
    // could not reach the board, and the watch waits longer before its first run.
    void start(bool boardReachable);

    BackgroundWatch &watch() { return *_watch; }
    NewsAnnouncer &announcer() { return *_announcer; }
    // Null while the tray is not wanted or not available.
    TrayIcon *tray() const { return _tray.get(); }
    bool trayAvailable() const;

private:
    QCoro::Task<BackgroundWatch::Outcome> _runChecks();
    bool _manualCheckRuns() const;
    void _apply();

    DesktopWindow &_window;
    MacShell &_shell;
    DesktopSettings &_settings;
    Options _options;
    QPointer<FavoritesScreen> _history;
    QPointer<ClipsScreen> _clips;
    std::unique_ptr<TrayIcon> _tray;
    std::unique_ptr<DesktopNotifier> _notifier;
    std::unique_ptr<NewsAnnouncer> _announcer;
    std::unique_ptr<BackgroundWatch> _watch;
    Observable::Subscription _settingsSub;
    Observable::Subscription _clipsRunSub;
};
