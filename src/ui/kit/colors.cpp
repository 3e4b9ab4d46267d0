/*
 * Maps each colour role to a fixed light and dark value and picks one with a lightness test of the
 * application palette's window colour, made on every call, so nothing is cached. It also flattens
 * a translucent colour over an opaque one, and formats colours for style sheets.
 */
#include "ui/kit/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct Pair {
    QColor light;
    QColor dark;
};

// The fourth QColor argument is alpha out of 255, so 153 is 60 % and 184 about 72 %.
Pair pairFor(SystemColor role)
{
    switch (role) {
    case SystemColor::Blue: return {QColor(0x00, 0x7A, 0xFF), QColor(0x0A, 0x84, 0xFF)};
    case SystemColor::Pink: return {QColor(0xFF, 0x2D, 0x55), QColor(0xFF, 0x37, 0x5F)};
    case SystemColor::Red: return {QColor(0xFF, 0x3B, 0x30), QColor(0xFF, 0x45, 0x3A)};
    case SystemColor::Orange: return {QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x9F, 0x0A)};
    case SystemColor::Green: return {QColor(0x34, 0xC7, 0x59), QColor(0x30, 0xD1, 0x58)};
    case SystemColor::Yellow: return {QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xD6, 0x0A)};
    case SystemColor::Grey: return {QColor(0x8E, 0x8E, 0x93), QColor(0x8E, 0x8E, 0x93)};
    case SystemColor::Grey3: return {QColor(0xC7, 0xC7, 0xCC), QColor(0x48, 0x48, 0x4A)};
    case SystemColor::Grey4: return {QColor(0xD1, 0xD1, 0xD6), QColor(0x3A, 0x3A, 0x3C)};
    case SystemColor::Grey6: return {QColor(0xF2, 0xF2, 0xF7), QColor(0x1C, 0x1C, 0x1E)};
    case SystemColor::Label: return {QColor(0, 0, 0), QColor(0xFF, 0xFF, 0xFF)};
    case SystemColor::SecondaryLabel: return {QColor(0x3C, 0x3C, 0x43, 153), QColor(0xEB, 0xEB, 0xF5, 153)};
    case SystemColor::TertiaryLabel: return {QColor(0x3C, 0x3C, 0x43, 76), QColor(0xEB, 0xEB, 0xF5, 76)};
    case SystemColor::Separator: return {QColor(0x3C, 0x3C, 0x43, 74), QColor(0x54, 0x54, 0x58, 153)};
    case SystemColor::Background: return {QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x1C, 0x1E)};
    case SystemColor::SecondaryBackground: return {QColor(0xF2, 0xF2, 0xF7), QColor(0x2C, 0x2C, 0x2E)};
    case SystemColor::ToastBackground: return {QColor(0, 0, 0, 184), QColor(0, 0, 0, 184)};
    case SystemColor::ToastText: return {QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
    case SystemColor::Backdrop: return {QColor(0, 0, 0, 56), QColor(0, 0, 0, 110)};
    }
    // Reached only for a value outside the enumerators: black in light appearance, white in dark.
    return {QColor(0, 0, 0), QColor(0xFF, 0xFF, 0xFF)};
}

} // namespace

QColor Colors::get(SystemColor role, bool dark)
{
    const Pair p = pairFor(role);
    return dark ? p.dark : p.light;
}

QColor Colors::get(SystemColor role)
{
    return get(role, isDark());
}

bool Colors::isDark()
{
    // Qt 6.4 has no colour-scheme hint; the palette is what the platform theme
    // (or the user's style) actually applies.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor Colors::over(const QColor &top, const QColor &under)
{
    // Each channel is top times a plus under times (1 − a); under's own alpha is ignored and the
    // result is opaque. Black at alpha 0.5 over white gives a mid grey of 0.5 in each channel.
    const float a = top.alphaF();
    const auto mix = [a](float t, float u) { return t * a + u * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()));
}

QString Colors::css(const QColor &color)
{
    // Opaque colours become a lower-case "#rrggbb"; any other colour keeps its alpha as an integer
    // from 0 to 255, for example 184.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
