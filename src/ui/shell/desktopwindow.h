#pragma once
// The one desktop window: prepared before anything is shown (saved size and
// place, minimum size), its size and position saved 500 ms after the last
// move or resize, and a root navigation stack (toasts, sheets, pages) whose
// root page is the shell once start-up installs it. Closing the window (the
// close button, Quit, アプリを終了) first performs every write still waiting
// on a timer (pendingWrites()). While lumie stays in the tray, the close
// button only hides the window; Quit and アプリを終了 still end the program.
#include "logic/windowgeometry.h"
#include "storage/notifiers.h"

#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class NavigationStack;

class DesktopWindow : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWindow(QWidget *parent = nullptr);

    static QString title();

    // Reads the saved geometry from the shared preferences, places the window
    // (centred on the primary screen when nothing usable was saved), shows it
    // and from then on saves its geometry after moves and resizes. Its first
    // frame waits for the root, for up to emptyFrameHold.
    void init();
    // How long a shown window waits for its root before it paints without:
    // a start that is ready at once never draws an empty frame first.
    static constexpr std::chrono::milliseconds emptyFrameHold{100};
    // Where init() puts the window, given what was saved and the screens now connected.
    static windowgeometry::Placement placement();

    // Keeps the framed window (title bar included) inside its screen's
    // available area: moved, then made smaller and its minimum lowered where it
    // does not fit. Runs by itself while the window opens.
    void fitFrameToScreen();

    // Installs the interface root; the window owns it.
    void installRoot(QWidget *home);
    NavigationStack *rootStack() const { return _root; }

    // Asked at each close that is not a quit: true hides the window instead
    // (lumie goes on in the tray). Unset: every close ends the program.
    void setHideOnClose(std::function<bool()> decide) { _hideOnClose = std::move(decide); }
    // Ends the program: what waits is written, the window closes whatever
    // the tray setting says.
    void quit();
    // The quit of the DesktopWindow that holds `widget`; a window of another
    // kind (a test's) is closed.
    static void quitFrom(QWidget *widget);
    // Shows the window (also when hidden or minimised), on top and focused.
    void bringToFront();

    GeometrySaveDebouncer &geometrySaver() { return _saver; }
    void setSaveDelay(std::chrono::milliseconds delay);

signals:
    // After each debounced save.
    void geometrySaved(const QRect &frame);
    // The close button hid the window; lumie goes on in the tray.
    void hiddenToTray();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _saveGeometry();
    void _releaseFrames();
    void _fitWhileOpening();

    NavigationStack *_root;
    GeometrySaveDebouncer _saver;
    bool _observing = false;
    bool _holdingFrames = false;
    bool _quitting = false;
    std::function<bool()> _hideOnClose;
    QElapsedTimer _fitDeadline; // started when the window is shown
    Observable::Subscription _captionSubscription;
    Observable::Subscription _flushSubscription;
    Observable::Subscription _muteSubscription;
};
