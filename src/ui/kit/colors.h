#pragma once
// The named system colours, each with a light and a dark value. Which one is
// used follows the application palette: a dark window background means dark
// appearance, so a palette switch recolours everything painted afterwards.
#include <QColor>

enum class SystemColor {
    Blue,
    Pink,
    Red,
    Orange,
    Green,
    Yellow,
    Grey,
    Grey3,
    Grey4,
    Grey6,
    Label,
    SecondaryLabel,
    TertiaryLabel,
    Separator,
    Background,          // window and page background
    SecondaryBackground, // grouped panels, sheets' inner cards
    ToastBackground,     // black at 72 % in both appearances
    ToastText,
    Backdrop,            // dimming behind modal sheets and alerts
};

class Colors {
public:
    static QColor get(SystemColor role);
    static QColor get(SystemColor role, bool dark);
    static bool isDark();
    // The secondary text colour over a background whose main text colour is
    // `text` (the reader's background takes its own, not the system's).
    static QColor secondaryOn(QColor text)
    {
        text.setAlphaF(0.6f);
        return text;
    }
    // `top` laid over the opaque `under`, as one opaque colour. Long lines
    // and bars filled with an opaque colour take the painter's plain fill;
    // a translucent one is blended row by row.
    static QColor over(const QColor &top, const QColor &under);
    // "#RRGGBB" or "rgba(r, g, b, a)" for style sheets.
    static QString css(const QColor &color);

    static QColor blue() { return get(SystemColor::Blue); }
    static QColor pink() { return get(SystemColor::Pink); }
    static QColor red() { return get(SystemColor::Red); }
    static QColor orange() { return get(SystemColor::Orange); }
    static QColor green() { return get(SystemColor::Green); }
    static QColor yellow() { return get(SystemColor::Yellow); }
    static QColor grey() { return get(SystemColor::Grey); }
    static QColor grey3() { return get(SystemColor::Grey3); }
    static QColor grey4() { return get(SystemColor::Grey4); }
    static QColor grey6() { return get(SystemColor::Grey6); }
    static QColor label() { return get(SystemColor::Label); }
    static QColor secondaryLabel() { return get(SystemColor::SecondaryLabel); }
    static QColor tertiaryLabel() { return get(SystemColor::TertiaryLabel); }
    static QColor separator() { return get(SystemColor::Separator); }
    static QColor background() { return get(SystemColor::Background); }
    static QColor secondaryBackground() { return get(SystemColor::SecondaryBackground); }
};
