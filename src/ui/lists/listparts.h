#pragma once
// Small pieces the history and search screens share: a grey label, a large
// grey icon, and a flat blue text button.
#include "ui/kit/icons.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace listparts {

QLabel *label(const QString &text, int pointSize, const QColor &color, QWidget *parent,
              QFont::Weight weight = QFont::Normal);
QLabel *bigIcon(IconRole role, int size, QWidget *parent);
QPushButton *textButton(const QString &text, QWidget *parent);

} // namespace listparts
