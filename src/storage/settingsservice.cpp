/*
 * Holds the display settings in memory. load() reads them from a Preferences store, and each
 * setter notifies listeners before it writes. The store is the one given at construction or, when
 * none was given, whatever Preferences::shared() is at the moment of each call. instance() gives a
 * process-wide service built lazily on first use.
 */
#include "storage/settingsservice.h"

#include "core/errors.h"
#include "storage/preferences.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lumieSettingsLog, "lumie.settings")

namespace {
std::unique_ptr<SettingsService> &instanceSlot()
{
    static std::unique_ptr<SettingsService> slot;
    return slot;
}
} // namespace

SettingsService::SettingsService(Preferences *prefs) : _prefsOverride(prefs) {}

SettingsService &SettingsService::instance()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<SettingsService>();
    return *slot;
}

void SettingsService::setInstance(std::unique_ptr<SettingsService> service) { instanceSlot() = std::move(service); }

// Resolved on every call, so a store installed later with Preferences::setShared is picked up.
Preferences &SettingsService::_prefs() const { return _prefsOverride ? *_prefsOverride : Preferences::shared(); }

void SettingsService::load()
{
    Preferences &prefs = _prefs();
    if (const QString error = prefs.error(); !error.isEmpty())
        throw GeneralError(error);
    _fontSize = prefs.getReal(PrefKeys::settingsFontSize).value_or(defaultFontSize);
    // Only the low 32 bits carry the colour, whether stored signed or unsigned.
    _backgroundArgb = quint32(prefs.getInt(PrefKeys::settingsBgColor).value_or(defaultBackgroundArgb) & 0xFFFFFFFF);
    notifyListeners();
}

QColor SettingsService::getTextColor() const
{
    // Example: the default white has luminance 1.0 and gets black text; pure black has 0 and gets
    // white.
    return relativeLuminance(backgroundColor()) >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

bool SettingsService::setFontSize(double size)
{
    _fontSize = size;
    notifyListeners();
    return _prefs().setReal(PrefKeys::settingsFontSize, size);
}

bool SettingsService::setBackgroundColor(const QColor &color)
{
    // rgba() keeps the alpha in the top byte, so a translucent colour is stored and restored with
    // its alpha.
    _backgroundArgb = color.rgba();
    notifyListeners();
    return _prefs().setInt(PrefKeys::settingsBgColor, qint64(_backgroundArgb));
}

double SettingsService::relativeLuminance(const QColor &color)
{
    const QRgb rgb = color.rgb();
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // Each channel is scaled to 0..1 and linearised with the sRGB curve. For example, 128
        // gives 0.502, which is above 0.03928, so the result is ((0.502 + 0.055) / 1.055)^2.4 ≈
        // 0.216.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}
