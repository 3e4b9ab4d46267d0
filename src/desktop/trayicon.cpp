/*
 * Builds the tray icon and its three-entry menu, wiring each entry and a click on the icon to the
 * caller's Actions callbacks. After construction, setVisible and setChecking only change the state
 * of that icon and action.
 */
#include "desktop/trayicon.h"

#include "desktop/appicon.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

// QMenu takes only a QWidget parent, so the menu has none and the destructor deletes it; the icon
// is a child of this object and goes with it.
TrayIcon::TrayIcon(Actions actions, QObject *parent)
    : QObject(parent), _menu(new QMenu), _icon(new QSystemTrayIcon(this))
{
    _open = _menu->addAction(QStringLiteral("開く"));
    _check = _menu->addAction(QStringLiteral("新着をチェック"));
    _menu->addSeparator();
    _quit = _menu->addAction(QStringLiteral("終了"));
    // Each lambda captures its own copy of the callback, so the Actions value need not outlive the
    // constructor.
    connect(_open, &QAction::triggered, this, [open = actions.open] { open(); });
    connect(_check, &QAction::triggered, this, [check = actions.check] { check(); });
    connect(_quit, &QAction::triggered, this, [quit = actions.quit] { quit(); });

    _icon->setIcon(appicon::icon());
    _icon->setToolTip(QGuiApplication::applicationDisplayName());
    _icon->setContextMenu(_menu);
    connect(_icon, &QSystemTrayIcon::activated, this, [open = actions.open](QSystemTrayIcon::ActivationReason reason) {
        // A plain or double click opens; the context click shows the menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            open();
    });
}

TrayIcon::~TrayIcon() { delete _menu; }

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::setVisible(bool visible) { _icon->setVisible(visible); }

bool TrayIcon::isVisible() const { return _icon->isVisible(); }

// `running` true disables the entry; false enables it again.
void TrayIcon::setChecking(bool running) { _check->setEnabled(!running); }
