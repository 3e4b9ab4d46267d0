#pragma once
// lumie's icon in the system tray, while the reader keeps it there: a click
// opens the window; its menu opens the window (開く), runs the checks now
// (新着をチェック) or quits (終了).
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> check;
        std::function<void()> quit;
    };
    explicit TrayIcon(Actions actions, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether this desktop has a tray to show the icon in.
    static bool available();

    void setVisible(bool visible);
    bool isVisible() const;
    // 新着をチェック is greyed out while a check runs.
    void setChecking(bool running);

    QSystemTrayIcon *icon() const { return _icon; }
    QMenu *menu() const { return _menu; }
    QAction *openAction() const { return _open; }
    QAction *checkAction() const { return _check; }
    QAction *quitAction() const { return _quit; }

private:
    QMenu *_menu;
    QSystemTrayIcon *_icon;
    QAction *_open;
    QAction *_check;
    QAction *_quit;
};
