#pragma once
// What assistive technology reads of a custom-drawn widget: its role (a
// list, an item of one, a notice), while its name and description are the
// widget's accessible name and description. Set the role before the widget
// is first shown: the toolkit keeps the interface it made then.
#include <QAccessible>
#include <QString>

class QWidget;

namespace accessibility {

void setRole(QWidget *widget, QAccessible::Role role);
// Name and description in one go; unchanged texts send no event.
void describe(QWidget *widget, const QString &name, const QString &description = QString());
// An icon button's tooltip and name, the same Japanese text.
void nameButton(QWidget *button, const QString &text);
// Asks a screen reader to say `widget`'s name now (a toast, a banner).
void announce(QWidget *widget);

} // namespace accessibility
