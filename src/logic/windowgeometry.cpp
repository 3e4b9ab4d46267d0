/*
 * Turns stored window values and screen rectangles into an opening size and position, and
 * debounces saves. decide takes what load read, uses isReachable to choose a screen and keptInside
 * to pull the window onto it. GeometrySaveDebouncer calls a function the caller supplies once the
 * moves stop.
 */
#include "logic/windowgeometry.h"

#include "storage/preferences.h"

#include <cmath>

namespace windowgeometry {

namespace {
// The strip a user grabs to move the window; it must be on a screen, wide
// enough to hit.
constexpr int grabHeight = 28;
constexpr int grabWidth = 100;

// NaN or infinity becomes absent, so decide falls back as for a missing value.
std::optional<double> finite(std::optional<double> v)
{
    if (v && std::isfinite(*v))
        return v;
    return std::nullopt;
}
} // namespace

SavedGeometry load(const Preferences &prefs)
{
    SavedGeometry g;
    g.width = finite(prefs.getReal(PrefKeys::windowWidth));
    g.height = finite(prefs.getReal(PrefKeys::windowHeight));
    g.x = finite(prefs.getReal(PrefKeys::windowX));
    g.y = finite(prefs.getReal(PrefKeys::windowY));
    return g;
}

void save(Preferences &prefs, const QRect &frame)
{
    // Stop at the first failed write: the values stored so far stay.
    prefs.setReal(PrefKeys::windowWidth, frame.width()) && prefs.setReal(PrefKeys::windowHeight, frame.height()) &&
        prefs.setReal(PrefKeys::windowX, frame.x()) && prefs.setReal(PrefKeys::windowY, frame.y());
}

bool isReachable(const QRect &frame, const QList<QRect> &screens)
{
    // Only the top strip counts: a frame 1400 wide at x = -1350 meets a screen starting at 0 over
    // 50 points, fewer than 100, so it is out of reach.
    const QRect strip(frame.x(), frame.y(), frame.width(), grabHeight);
    for (const QRect &screen : screens) {
        const QRect hit = strip.intersected(screen);
        // A window narrower than 100 points needs only its own width on screen.
        if (!hit.isEmpty() && hit.width() >= std::min(grabWidth, frame.width()))
            return true;
    }
    return false;
}

QPoint centred(const QSize &size, const QRect &screen)
{
    // A larger window gets an offset of 0, so its top left stays at the screen's corner.
    const int x = screen.x() + std::max(0, (screen.width() - size.width()) / 2);
    const int y = screen.y() + std::max(0, (screen.height() - size.height()) / 2);
    return {x, y};
}

QPoint keptInside(const QRect &frame, const QRect &area)
{
    // The right limit is applied first and the left one last, so the left edge wins for a frame
    // wider than the area. With area x 0 and width 1000, a frame at 900 and 400 wide moves to 600.
    const int x = std::max(area.left(), std::min(frame.x(), area.x() + area.width() - frame.width()));
    const int y = std::max(area.top(), std::min(frame.y(), area.y() + area.height() - frame.height()));
    return {x, y};
}

Placement decide(const SavedGeometry &saved, const QList<QRect> &screens)
{
    Placement p;
    QSize wanted = defaultSize;
    // Values of 1e6 or more are refused, so each rounded number fits an int.
    if (saved.width && saved.height && *saved.width > 0 && *saved.height > 0
        && *saved.width < 1e6 && *saved.height < 1e6) {
        wanted = QSize(int(std::lround(*saved.width)), int(std::lround(*saved.height)));
    }
    std::optional<QPoint> pos;
    std::optional<QRect> target = screens.isEmpty() ? std::nullopt : std::optional<QRect>(screens.first());
    if (saved.x && saved.y && std::abs(*saved.x) < 1e6 && std::abs(*saved.y) < 1e6) {
        const QPoint at(int(std::lround(*saved.x)), int(std::lround(*saved.y)));
        for (const QRect &screen : screens) {
            // The strip is tested at no less than the minimum size, so a tiny saved size cannot
            // narrow the width that must be on screen.
            if (isReachable(QRect(at, wanted.expandedTo(minimumSize)), {screen})) {
                pos = at;
                target = screen;
                break;
            }
        }
    }
    if (target && !target->isEmpty()) {
        // A 1280 × 720 screen gives a minimum of 1200 × 720 and turns 1400 × 900 into 1280 × 720.
        p.minimum = minimumSize.boundedTo(target->size());
        p.size = wanted.expandedTo(p.minimum).boundedTo(target->size());
        if (pos)
            p.position = keptInside(QRect(*pos, p.size), *target);
    } else {
        p.size = wanted.expandedTo(minimumSize);
        p.position = pos;
    }
    return p;
}

} // namespace windowgeometry

ObservableValue<double> &captionHeightNotifier()
{
    // One notifier for the whole process, made on first call.
    static ObservableValue<double> notifier(windowgeometry::defaultCaptionHeight);
    return notifier;
}

GeometrySaveDebouncer::GeometrySaveDebouncer(std::function<void()> save, std::chrono::milliseconds delay,
                                             QObject *parent)
    : QObject(parent), _save(std::move(save))
{
    _timer.setSingleShot(true);
    _timer.setInterval(delay);
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (_save)
            _save();
    });
}

void GeometrySaveDebouncer::noteChange()
{
    // Starting an active single-shot timer restarts it, so a burst of changes gives one save, the
    // delay after the last.
    _timer.start();
}

void GeometrySaveDebouncer::flush()
{
    // With no save waiting, flush neither saves nor calls the function.
    if (!_timer.isActive())
        return;
    _timer.stop();
    if (_save)
        _save();
}
