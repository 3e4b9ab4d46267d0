#include "ui/shell/sectionbar.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

SectionBar::SectionBar(const QList<std::pair<QString, QString>> &items, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(barHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    for (const auto &[id, label] : items) {
        auto *b = new QPushButton(label, this);
        b->setObjectName(id);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus); // Space and arrows belong to the reading view
        connect(b, &QPushButton::clicked, this, [this, id = id] { emit sectionClicked(id); });
        layout->addWidget(b);
        _buttons.append(b);
    }
    layout->addStretch(1);
}

QPushButton *SectionBar::button(const QString &id) const
{
    for (QPushButton *b : _buttons)
        if (b->objectName() == id)
            return b;
    return nullptr;
}

void SectionBar::setSelected(const QString &id)
{
    for (QPushButton *b : std::as_const(_buttons)) {
        const bool selected = b->objectName() == id;
        b->setFont(Fonts::ui(14, selected ? QFont::DemiBold : QFont::Normal));
        const QColor colour = selected ? Colors::blue() : Colors::label();
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 10px; color: %1; background: transparent; }")
                             .arg(Colors::css(colour)));
        b->setProperty("selected", selected);
    }
}

PaneDivider::PaneDivider(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(stripWidth);
    setCursor(Qt::SplitHCursor);
}

void PaneDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(stripWidth / 2, 0, 1, height()), Colors::separator());
}

void PaneDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _dragging = true;
    _pressX = event->globalPosition().x();
    emit dragStarted();
}

void PaneDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging)
        emit dragged(int(event->globalPosition().x() - _pressX));
}

void PaneDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (_dragging && event->button() == Qt::LeftButton)
        _dragging = false;
}
