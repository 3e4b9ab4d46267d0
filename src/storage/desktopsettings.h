#pragma once
// What lumie does on the desktop beyond its window: notifications of news
// found by a check, the background watch and its interval, staying in the
// tray when the window is closed. Kept in the preferences beside the display
// settings; listeners are called on every change, before it is written.
#include "storage/notifiers.h"

#include <QList>
#include <memory>

class Preferences;

class DesktopSettings : public Observable {
public:
    // The watch's intervals in minutes, as 設定 offers them.
    static const QList<int> &watchIntervalChoices();
    static constexpr int defaultWatchIntervalMinutes = 30;

    // prefs: the store to read and write; nullptr means Preferences::shared()
    // at the time of each call.
    explicit DesktopSettings(Preferences *prefs = nullptr);

    // The process-wide instance: the one installed with setInstance, else one
    // on the shared preferences, read on first use.
    static DesktopSettings &instance();
    static void setInstance(std::unique_ptr<DesktopSettings> settings);

    // Reads the keys again (absent, mistyped or unknown values give the
    // defaults), then notifies.
    void load();

    bool notificationsEnabled() const { return _notifications; } // default on
    bool watchEnabled() const { return _watch; }                 // default off
    int watchIntervalMinutes() const { return _intervalMinutes; } // one of the choices
    bool closeToTray() const { return _closeToTray; }            // default off

    // Each keeps the value, notifies, then writes, as the display settings
    // do. A write the profile refuses keeps the value for this run: false
    // then, so that the screen can say so. An unchanged value is true.
    bool setNotificationsEnabled(bool on);
    bool setWatchEnabled(bool on);
    // A value that is not one of the choices is ignored.
    bool setWatchIntervalMinutes(int minutes);
    bool setCloseToTray(bool on);

private:
    Preferences &_prefs() const;

    Preferences *_prefsOverride = nullptr;
    bool _notifications = true;
    bool _watch = false;
    int _intervalMinutes = defaultWatchIntervalMinutes;
    bool _closeToTray = false;
};
