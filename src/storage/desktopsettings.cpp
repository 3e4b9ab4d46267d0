/*
 * Holds the desktop behaviour flags in memory, filled from the preferences by load and changed
 * through the setters, with one process-wide instance created on demand. Each setter skips an
 * unchanged value, updates the field, notifies listeners and only then writes the key. The screen
 * therefore sees the new value even when the write fails.
 */
#include "storage/desktopsettings.h"

#include "storage/preferences.h"

namespace {
std::unique_ptr<DesktopSettings> &instanceSlot()
{
    static std::unique_ptr<DesktopSettings> slot;
    return slot;
}
} // namespace

const QList<int> &DesktopSettings::watchIntervalChoices()
{
    static const QList<int> choices{15, 30, 60};
    return choices;
}

DesktopSettings::DesktopSettings(Preferences *prefs) : _prefsOverride(prefs) {}

DesktopSettings &DesktopSettings::instance()
{
    auto &slot = instanceSlot();
    // The instance is created and loaded only on first use. An instance installed through
    // setInstance is returned as it is, without load being called here.
    if (!slot) {
        slot = std::make_unique<DesktopSettings>();
        slot->load();
    }
    return *slot;
}

void DesktopSettings::setInstance(std::unique_ptr<DesktopSettings> settings) { instanceSlot() = std::move(settings); }

Preferences &DesktopSettings::_prefs() const { return _prefsOverride ? *_prefsOverride : Preferences::shared(); }

void DesktopSettings::load()
{
    const Preferences &prefs = _prefs();
    _notifications = prefs.getBool(PrefKeys::desktopNotifications).value_or(true);
    _watch = prefs.getBool(PrefKeys::watchEnabled).value_or(false);
    const qint64 minutes = prefs.getInt(PrefKeys::watchIntervalMinutes).value_or(defaultWatchIntervalMinutes);
    // A stored value outside the choices falls back to the default: 45 gives 30, while 60 is kept.
    _intervalMinutes = watchIntervalChoices().contains(int(minutes)) ? int(minutes) : defaultWatchIntervalMinutes;
    _closeToTray = prefs.getBool(PrefKeys::closeToTray).value_or(false);
    notifyListeners();
}

bool DesktopSettings::setNotificationsEnabled(bool on)
{
    // An unchanged value returns before notifying or writing, so listeners hear only real changes.
    if (_notifications == on)
        return true;
    _notifications = on;
    notifyListeners();
    return _prefs().setBool(PrefKeys::desktopNotifications, on);
}

bool DesktopSettings::setWatchEnabled(bool on)
{
    if (_watch == on)
        return true;
    _watch = on;
    notifyListeners();
    return _prefs().setBool(PrefKeys::watchEnabled, on);
}

bool DesktopSettings::setWatchIntervalMinutes(int minutes)
{
    // An interval that is not one of the choices also answers true, leaving the current interval
    // unchanged and notifying no one.
    if (_intervalMinutes == minutes || !watchIntervalChoices().contains(minutes))
        return true;
    _intervalMinutes = minutes;
    notifyListeners();
    return _prefs().setInt(PrefKeys::watchIntervalMinutes, minutes);
}

bool DesktopSettings::setCloseToTray(bool on)
{
    if (_closeToTray == on)
        return true;
    _closeToTray = on;
    notifyListeners();
    return _prefs().setBool(PrefKeys::closeToTray, on);
}
