#include "ui/shell/topictabbar.h"

#include "ui/kit/colors.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/icons.h"
#include "ui/kit/plaintext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int padding = 12;  // left of the title, right of the cross
constexpr int gap = 6;       // between title and cross
constexpr int closeSize = 12;
} // namespace

TabChip::TabChip(const TopicTab &tab, bool active, QWidget *parent) : QWidget(parent), _tab(tab), _active(active)
{
    setFixedHeight(chipHeight);
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(plainToolTip(tab.title));
    setCursor(Qt::PointingHandCursor);
    accessibility::setRole(this, QAccessible::PageTab);
    accessibility::describe(this, tab.title, active ? QStringLiteral("選択中") : QString());
}

QFont TabChip::_titleFont() const
{
    return Fonts::ui(12, _active ? QFont::DemiBold : QFont::Normal);
}

QSize TabChip::sizeHint() const
{
    // Rounded up, with a pixel to spare: the eliding measures the shaped
    // text, which can come out a fraction wider than the summed advances
    // ("コメント0件" was cut to "コメント…" in a chip sized for it).
    const int text = qCeil(QFontMetricsF(_titleFont()).horizontalAdvance(_tab.title)) + 2;
    const int w = padding + text + gap + closeSize + padding + 1;
    return {std::clamp(w, minWidth, maxWidth), chipHeight};
}

QRect TabChip::_textRect() const
{
    return QRect(padding, 0, width() - padding - gap - closeSize - padding - 1, chipHeight);
}

QString TabChip::shownTitle() const
{
    return QFontMetrics(_titleFont()).elidedText(_tab.title, Qt::ElideRight, _textRect().width());
}

QRect TabChip::closeRect() const
{
    // The hit area is a little larger than the drawn cross.
    return QRect(width() - padding - closeSize - 4, (chipHeight - closeSize) / 2 - 4, closeSize + 8, closeSize + 8);
}

void TabChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _active ? Colors::background() : Colors::grey6());
    p.fillRect(QRect(width() - 1, 0, 1, chipHeight), Colors::separator());
    if (_active)
        p.fillRect(QRect(0, chipHeight - 2, width() - 1, 2), Colors::blue());
    else
        p.fillRect(QRect(0, chipHeight - 1, width(), 1), Colors::separator());

    const QRect textRect = _textRect();
    p.setFont(_titleFont());
    p.setPen(_active ? Colors::label() : Colors::secondaryLabel());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownTitle());

    const QRect cross(width() - padding - closeSize - 1, (chipHeight - closeSize) / 2, closeSize, closeSize);
    p.drawPixmap(cross, Icons::pixmap(IconRole::Close, closeSize, Colors::grey(), devicePixelRatioF()));
}

void TabChip::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        event->accept();
        emit tapped();
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        event->accept();
        emit closeClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressOnClose = closeRect().contains(event->position().toPoint());
    event->accept();
}

void TabChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle click closes the tab, as in a browser.
    if (event->button() == Qt::MiddleButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit closeClicked();
        return;
    }
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    const bool onClose = closeRect().contains(event->position().toPoint());
    event->accept();
    if (onClose && _pressOnClose)
        emit closeClicked();
    else if (!onClose)
        emit tapped();
}

TopicTabBar::TopicTabBar(QWidget *parent) : QScrollArea(parent), _row(new TabRow)
{
    setFixedHeight(barHeight);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar eats into the 36 points: the wheel scrolls sideways instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto *layout = new QHBoxLayout(_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    _row->setAutoFillBackground(false);
    setWidget(_row);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    accessibility::setRole(_row, QAccessible::PageTabList);
    _row->setAccessibleName(QStringLiteral("タブ"));
    // Reached by Tab, not by a click: a click leaves the arrows to the topic.
    _keys = new KeyboardList(_row);
    _keys->setTabOnly(true);
    // The row takes its new width only after its layout has run; the range
    // changes then, and the active chip can be brought into view.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TopicTabBar::_revealActive);
}

void TopicTabBar::_revealActive()
{
    if (_active)
        ensureWidgetVisible(_active, 0, 0);
}

void TopicTabBar::setTabs(const QList<TopicTab> &tabs, int activeIndex)
{
    auto *layout = static_cast<QHBoxLayout *>(_row->layout());
    // A chip with the keys hands them to the chip at its place.
    int focused = -1;
    for (int i = 0; i < _chips.size(); ++i) {
        if (_chips[i]->hasFocus())
            focused = i;
    }
    _keys->setItems({});
    // Parked on the row meanwhile: a focused chip that hides passes the focus
    // on along the window's chain, into the topic.
    if (focused >= 0)
        _row->setFocus(Qt::OtherFocusReason);
    // The old chips may be the sender of the click that got us here.
    for (TabChip *chip : std::as_const(_chips)) {
        layout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *chip = new TabChip(tabs[i], i == activeIndex, _row);
        connect(chip, &TabChip::tapped, this, [this, i] {
            if (_onSelect)
                _onSelect(i);
        });
        connect(chip, &TabChip::closeClicked, this, [this, i] {
            if (_onClose)
                _onClose(i);
        });
        layout->insertWidget(i, chip);
        chip->show();
        _chips.append(chip);
    }
    _active = activeIndex >= 0 && activeIndex < _chips.size() ? _chips[activeIndex] : nullptr;
    _keys->setItems(QList<QWidget *>(_chips.cbegin(), _chips.cend()));
    if (focused >= 0 && !_chips.isEmpty()) {
        _keys->setCurrent(_chips[std::min(focused, int(_chips.size()) - 1)]);
        _keys->focusCurrent();
    } else if (_active) {
        _keys->setCurrent(_active);
    }
    // Places the new chips in the row as it stands; a row that must grow
    // first reports its new range, and the chip is revealed again then.
    _row->layout()->activate();
    _revealActive();
}

void TopicTabBar::wheelEvent(QWheelEvent *event)
{
    const QPoint d = event->angleDelta();
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
    event->accept();
}

void TabRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), Colors::separator());
}
