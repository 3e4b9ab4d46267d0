#pragma once
// 設定's desktop rows: notifications of news found by a check, the
// background watch with its interval, and staying in the tray when the
// window is closed (offered only where the desktop has a tray). Follows
// every change of the settings, wherever it was made.
#include "storage/notifiers.h"

#include <QWidget>

class DesktopSettings;
class QBoxLayout;
class QLabel;
class SegmentedControl;
class ToggleSwitch;

class DesktopSettingsGroup : public QWidget {
    Q_OBJECT
public:
    DesktopSettingsGroup(DesktopSettings &settings, bool trayAvailable, QWidget *parent = nullptr);
    ~DesktopSettingsGroup() override;

    void setTextColor(const QColor &color);

    ToggleSwitch *notificationsSwitch() const { return _notifications; }
    ToggleSwitch *watchSwitch() const { return _watch; }
    SegmentedControl *intervalControl() const { return _interval; }
    // Null where the desktop has no tray.
    ToggleSwitch *traySwitch() const { return _tray; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _sync();
    ToggleSwitch *_addSwitchRow(const QString &title, const QString &caption);

    DesktopSettings &_settings;
    Observable::Subscription _sub;
    QList<QLabel *> _titles;
    QList<QLabel *> _captions;
    QLabel *_intervalTitle = nullptr;
    QBoxLayout *_intervalLayout = nullptr;
    ToggleSwitch *_notifications = nullptr;
    ToggleSwitch *_watch = nullptr;
    SegmentedControl *_interval = nullptr;
    ToggleSwitch *_tray = nullptr;
};
