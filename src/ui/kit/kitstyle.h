#pragma once
// Shared drawing pieces of the kit's panels and buttons.
#include "ui/kit/modalpage.h"

#include <QColor>
#include <QFrame>
#include <QPushButton>

// A rounded, filled card; children are laid out inside it.
class KitCard : public QFrame {
    Q_OBJECT
public:
    explicit KitCard(int radius, QWidget *parent = nullptr);
    void setFillColor(const QColor &color);
    void setRadius(int radius);
    // Round only the top corners (sheets rising from the bottom edge).
    void setTopCornersOnly(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Presses inside a card never fall through to the backdrop below it.
    void mousePressEvent(QMouseEvent *event) override;

private:
    int _radius;
    QColor _fill;
    bool _topOnly = false;
};

// A flat full-width text button in the kit's action styles.
class KitActionButton : public QPushButton {
    Q_OBJECT
public:
    KitActionButton(const QString &text, ActionStyle style, QWidget *parent = nullptr);
    ActionStyle actionStyle() const { return _style; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ActionStyle _style;
    bool _hover = false;
};

// A thin line in the separator colour.
class KitSeparator : public QWidget {
    Q_OBJECT
public:
    explicit KitSeparator(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation _orientation;
};
