#pragma once
// Where the window opens and how its geometry is saved: the decisions, free
// of widgets so they can be checked against any set of screens.
#include "storage/notifiers.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class Preferences;

namespace windowgeometry {

inline constexpr QSize defaultSize{1400, 900};
inline constexpr QSize minimumSize{1200, 800};
inline constexpr double defaultCaptionHeight = 28;
inline constexpr std::chrono::milliseconds saveDelay{500};

// The four stored values ("window_width", "window_height", "window_x",
// "window_y"), each absent when missing or not a number.
struct SavedGeometry {
    std::optional<double> width, height, x, y;
};

struct Placement {
    QSize size;
    std::optional<QPoint> position; // none: centre on the primary screen
    QSize minimum = minimumSize;    // lowered on a screen smaller than minimumSize
};

SavedGeometry load(const Preferences &prefs);
// Stores width, height, x, y in this order; a failed write keeps what was stored.
void save(Preferences &prefs, const QRect &frame);

// Size and position to open with. Size and position fall back independently:
// a missing or unusable size gives 1400 x 900 (a saved size below the minimum
// is raised to it); a missing position, or one that would put the window's
// top strip on none of `screens` (available areas), gives none (centred), so
// the window never opens out of reach after a monitor went away.
// The window opens on the screen its saved strip is on, else on the first of
// `screens` (the primary one): size and minimum are kept within that screen's
// area and a saved position is moved so the whole window is on it (a size saved
// at another scale factor or on a larger monitor would leave part of it off-screen).
Placement decide(const SavedGeometry &saved, const QList<QRect> &screens);

// `frame` moved (not resized) to lie inside `area` as far as it fits, top left first.
QPoint keptInside(const QRect &frame, const QRect &area);

// Whether a window whose frame is `frame` can be grabbed by its top strip on
// one of the screens.
bool isReachable(const QRect &frame, const QList<QRect> &screens);

// `size` centred in `screen` (top left kept inside it when the window is larger).
QPoint centred(const QSize &size, const QRect &screen);

} // namespace windowgeometry

// The title-bar height in points; 28 until the shell measured it.
ObservableValue<double> &captionHeightNotifier();

// Collapses a burst of move and resize events into one save, `delay` after
// the last event. The save itself is the caller's (it reads the window).
class GeometrySaveDebouncer : public QObject {
    Q_OBJECT
public:
    explicit GeometrySaveDebouncer(std::function<void()> save,
                                   std::chrono::milliseconds delay = windowgeometry::saveDelay,
                                   QObject *parent = nullptr);

    // A move or resize happened: restart the wait.
    void noteChange();
    // Saves now when a save is waiting (quitting); nothing otherwise.
    void flush();
    bool isPending() const { return _timer.isActive(); }
    std::chrono::milliseconds delay() const { return _timer.intervalAsDuration(); }
    void setDelay(std::chrono::milliseconds delay) { _timer.setInterval(delay); }

private:
    std::function<void()> _save;
    QTimer _timer;
};
