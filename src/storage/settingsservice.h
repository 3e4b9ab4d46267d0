#pragma once
// The display settings (comment font size, background colour) with their
// persistence, and the text colour that reads on the chosen background.
// Listeners are called on every change, before the change is written.
#include "storage/notifiers.h"

#include <QColor>
#include <QtGlobal>
#include <memory>

class Preferences;

class SettingsService : public Observable {
public:
    static constexpr double defaultFontSize = 14;
    static constexpr quint32 defaultBackgroundArgb = 0xFFFFFFFF;

    // prefs: the store to read and write; nullptr means Preferences::shared()
    // at the time of each call.
    explicit SettingsService(Preferences *prefs = nullptr);

    // The process-wide instance: the one installed with setInstance, else one
    // on the shared preferences created on first use.
    static SettingsService &instance();
    static void setInstance(std::unique_ptr<SettingsService> service);

    // Reads both keys (absent or mistyped keys give the defaults), then
    // notifies. Raises GeneralError when the preferences file cannot be read;
    // the values in force stay unchanged then.
    void load();

    double fontSize() const { return _fontSize; }
    QColor backgroundColor() const { return QColor::fromRgba(_backgroundArgb); }
    quint32 backgroundArgb() const { return _backgroundArgb; }
    // Black on a background of relative luminance 0.5 or above, else white.
    QColor getTextColor() const;

    // Store in memory, notify, then write. No range check. A failed write keeps
    // the new value for this run: false then, so that the screen can say the
    // next start will not have it.
    bool setFontSize(double size);
    bool setBackgroundColor(const QColor &color);

    // The WCAG 2.0 relative luminance of an sRGB colour, alpha ignored: 0..1.
    static double relativeLuminance(const QColor &color);

private:
    Preferences &_prefs() const;

    Preferences *_prefsOverride = nullptr;
    double _fontSize = defaultFontSize;
    quint32 _backgroundArgb = defaultBackgroundArgb;
};
