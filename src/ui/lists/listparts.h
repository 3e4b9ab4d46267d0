#pragma once
// Small pieces the history and search screens share: a grey label, a large
// grey icon, a flat blue text button and the search field.
#include "ui/kit/icons.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace listparts {

QLabel *label(const QString &text, int pointSize, const QColor &color, QWidget *parent,
              QFont::Weight weight = QFont::Normal);
QLabel *bigIcon(IconRole role, int size, QWidget *parent);
QPushButton *textButton(const QString &text, QWidget *parent);
// The bar over a list that says how many topics the mute rules hide
// ("N件をミュート中"); a click shows them for now. Hidden until it has a text.
QPushButton *mutedBar(QWidget *parent);
// Sets the bar's text for `muted` topics; hides it for none.
void setMutedBar(QPushButton *bar, int muted, bool shown);
// A rounded grey search field with the search icon at its start.
QLineEdit *searchField(const QString &placeholder, QWidget *parent);

} // namespace listparts
