#pragma once
// The one desktop window: prepared before anything is shown (saved size and
// place, minimum size), its size and position saved 500 ms after the last
// move or resize, and a root navigation stack (toasts, sheets, pages) whose
// root page is the shell once start-up installs it. Closing the window (the
// close button, Quit, アプリを終了) first performs every write still waiting
// on a timer (pendingWrites()).
#include "logic/windowgeometry.h"
#include "storage/notifiers.h"

#include <QWidget>

#include <chrono>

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

    // Installs the interface root; the window owns it.
    void installRoot(QWidget *home);
    NavigationStack *rootStack() const { return _root; }

    GeometrySaveDebouncer &geometrySaver() { return _saver; }
    void setSaveDelay(std::chrono::milliseconds delay);

signals:
    // After each debounced save.
    void geometrySaved(const QRect &frame);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _saveGeometry();
    void _releaseFrames();

    NavigationStack *_root;
    GeometrySaveDebouncer _saver;
    bool _observing = false;
    bool _holdingFrames = false;
    Observable::Subscription _captionSubscription;
    Observable::Subscription _flushSubscription;
};
