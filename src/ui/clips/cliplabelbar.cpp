/*
 * Shows the clip labels as a horizontal row of chips that scrolls without scroll bars.
 * ClipLabelBar is a scroll area whose row widget holds one ClipLabelChip per label, ahead of a
 * trailing stretch. setLabels rebuilds the chips only when the labels or counts change; otherwise
 * it only moves the selection. Two ClipBarEdge overlays cover the viewport's ends while chips lie
 * beyond that side, and their buttons scroll by a page; wheel movement on either axis also scrolls
 * sideways. A KeyboardList on the row handles key movement among the chips, and the bar passes its
 * reading colours on to both edges and every chip.
 */
#include "ui/clips/cliplabelbar.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {
// The space on each side of a chip's text; every chip has the same fixed height.
constexpr int chipPaddingX = 14;
constexpr int chipHeight = 32;
constexpr int edgeWidth = 44; // the fade and its arrow button
} // namespace

// One edge of the bar while chips lie beyond it: the chips fade into the
// page's background, and an arrow button scrolls towards them.
class ClipBarEdge : public QWidget {
public:
    // Hidden until _updateEdges finds chips beyond this side; the button stays out of the focus
    // chain.
    ClipBarEdge(bool leftEdge, QWidget *parent) : QWidget(parent), _leftEdge(leftEdge)
    {
        _button = new QToolButton(this);
        _button->setAutoRaise(true);
        _button->setCursor(Qt::PointingHandCursor);
        _button->setFocusPolicy(Qt::NoFocus);
        _button->setIconSize(QSize(16, 16));
        _button->setFixedSize(26, 26);
        _button->setToolTip(leftEdge ? QStringLiteral("前のラベル") : QStringLiteral("次のラベル"));
        _button->setAccessibleName(_button->toolTip());
        hide();
    }
    QToolButton *button() const { return _button; }
    void setColors(const QColor &background, const QColor &text)
    {
        _background = background;
        _button->setIcon(Icons::icon(_leftEdge ? IconRole::ChevronLeft : IconRole::ChevronRight, text));
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The arrow sits 2 pixels in from the outer edge and is centred vertically.
        _button->move(_leftEdge ? 2 : width() - _button->width() - 2, (height() - _button->height()) / 2);
    }
    // Opaque from the outer edge to 55% of the width, then fading to transparent at the inner
    // side, so chips passing under the arrow fade into the page.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor clear = _background;
        clear.setAlpha(0);
        QLinearGradient fade(0, 0, width(), 0);
        fade.setColorAt(_leftEdge ? 0.0 : 1.0, _background);
        fade.setColorAt(0.55, _background);
        fade.setColorAt(_leftEdge ? 1.0 : 0.0, clear);
        p.fillRect(rect(), fade);
    }

private:
    bool _leftEdge;
    QToolButton *_button;
    QColor _background{Qt::white};
};

// A label with an empty name shows the unclassified name. The accessible name uses displayText, so
// screen readers also hear the count.
ClipLabelChip::ClipLabelChip(qint64 labelId, const QString &name, int count, QWidget *parent)
    : QAbstractButton(parent), _labelId(labelId), _name(name.isEmpty() ? clips::unclassifiedName() : name), _count(count)
{
    setCursor(Qt::PointingHandCursor);
    setText(displayText());
    accessibility::setRole(this, QAccessible::PageTab);
    setAccessibleName(displayText());
}

QString ClipLabelChip::displayText() const
{
    // A name "Work" with count 3 gives "Work(3)"; a count of zero or less shows the name alone.
    return _count > 0 ? _name + QStringLiteral("(%1)").arg(_count) : _name;
}

// updateGeometry is needed because a chosen chip uses bold fonts, which are wider and change
// sizeHint.
void ClipLabelChip::setSelectedChip(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("選択中") : QString());
    updateGeometry();
    update();
}

// Once these are set, the chip stops using its palette's colours.
void ClipLabelChip::setReadingColors(const QColor &background, const QColor &text)
{
    _reading = std::pair{background, text};
    update();
}

QFont ClipLabelChip::_nameFont() const { return Fonts::ui(14, _selected ? QFont::Bold : QFont::Normal); }
QFont ClipLabelChip::_countFont() const { return Fonts::ui(11, _selected ? QFont::Bold : QFont::Normal); }

// The width is the name's advance, plus the count's advance and a 2-point gap, plus padding on
// both sides: name 40, count 16 gives 40+16+2+28 = 86 by 32. Fonts follow the selection state, as
// paintEvent's do.
QSize ClipLabelChip::sizeHint() const
{
    int w = QFontMetrics(_nameFont()).horizontalAdvance(_name);
    if (_count > 0)
        w += QFontMetrics(_countFont()).horizontalAdvance(QStringLiteral("(%1)").arg(_count)) + 2;
    return {w + 2 * chipPaddingX, chipHeight};
}

void ClipLabelChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Unchosen chips are the text colour, faint, over the page.
    const QColor background = _reading ? _reading->first : palette().color(QPalette::Window);
    const QColor ink = _reading ? _reading->second : palette().color(QPalette::WindowText);
    QColor faint = ink;
    // Pressing doubles the faint fill of an unchosen chip from 0.08 to 0.16; a pressed chosen chip
    // darkens its blue by 10%.
    faint.setAlphaF(isDown() ? 0.16f : 0.08f);
    QColor fill = _selected ? Colors::blue() : Colors::over(faint, background);
    if (_selected && isDown())
        fill = fill.darker(110);
    p.setBrush(fill);
    // A radius of half the height gives the chip round ends.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    const QColor text = _selected ? QColor(Qt::white) : ink;
    p.setPen(text);
    const QFontMetrics nameMetrics(_nameFont());
    // Centres the text vertically: height 32, ascent 15 and descent 4 give baseline 21. The
    // smaller count text shares this baseline.
    const int baseline = (height() + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    p.setFont(_nameFont());
    p.drawText(chipPaddingX, baseline, _name);
    if (_count > 0) {
        p.setFont(_countFont());
        p.drawText(chipPaddingX + nameMetrics.horizontalAdvance(_name) + 2, baseline, QStringLiteral("(%1)").arg(_count));
    }
}

// The edges are children of the scroll area, not of the row, so they stay in place while the row
// scrolls. The stretch goes in first, and chips are inserted before it so they pack to the left.
// Scroll value and range changes both refresh the edges.
ClipLabelBar::ClipLabelBar(QWidget *parent)
    : QScrollArea(parent), _row(new QWidget), _layout(new QHBoxLayout(_row)), _left(new ClipBarEdge(true, this)),
      _right(new ClipBarEdge(false, this))
{
    setFixedHeight(barHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    _row->setAutoFillBackground(false);
    _layout->setContentsMargins(12, 9, 12, 9);
    _layout->setSpacing(8);
    _layout->addStretch(1);
    setWidget(_row);
    connect(_left->button(), &QToolButton::clicked, this, [this] { scrollByPage(-1); });
    connect(_right->button(), &QToolButton::clicked, this, [this] { scrollByPage(1); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { _updateEdges(); });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _updateEdges(); });
    // Pushes the stored colours to the edges before any chip exists.
    setReadingColors(_background, _text);
    setFocusPolicy(Qt::NoFocus);
    accessibility::setRole(_row, QAccessible::PageTabList);
    _row->setAccessibleName(QStringLiteral("ラベル"));
    _keys = new KeyboardList(_row);
}

QToolButton *ClipLabelBar::scrollLeftButton() const { return _left->button(); }
QToolButton *ClipLabelBar::scrollRightButton() const { return _right->button(); }

void ClipLabelBar::setReadingColors(const QColor &background, const QColor &text)
{
    _background = background;
    _text = text;
    _left->setColors(background, text);
    _right->setColors(background, text);
    for (ClipLabelChip *c : std::as_const(_chips))
        c->setReadingColors(background, text);
}

// A page is the viewport less both edge widths, never less than 1: a 500-wide viewport moves 412.
// The scroll bar clamps the result to its range.
void ClipLabelBar::scrollByPage(int direction)
{
    QScrollBar *bar = horizontalScrollBar();
    const int step = std::max(1, viewport()->width() - 2 * edgeWidth);
    bar->setValue(bar->value() + (direction < 0 ? -step : step));
}

// The left edge shows unless the bar is at its start, the right unless it is at its end. raise()
// keeps a visible edge above the viewport it overlaps.
void ClipLabelBar::_updateEdges()
{
    const QScrollBar *bar = horizontalScrollBar();
    _left->setVisible(bar->value() > bar->minimum());
    _right->setVisible(bar->value() < bar->maximum());
    if (_left->isVisible())
        _left->raise();
    if (_right->isVisible())
        _right->raise();
}

// After the base class places the viewport, each edge covers one end of it at full height; right()
// + 1 is the viewport's exclusive right edge.
void ClipLabelBar::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    _left->setGeometry(area.left(), area.top(), edgeWidth, area.height());
    _right->setGeometry(area.right() + 1 - edgeWidth, area.top(), edgeWidth, area.height());
    _updateEdges();
}

// When chips exist and the labels and counts are unchanged, only the selection moves. The chosen
// chip is scrolled into view with an edgeWidth margin, so it clears the fade, and it becomes the
// keyboard's current chip only while focus is outside the row, so a reader moving among chips is
// not pulled away. Any other call rebuilds every chip.
void ClipLabelBar::setLabels(const QList<ClipLabelItem> &labels, const QHash<qint64, int> &counts, qint64 selectedId)
{
    // A filter or order change redraws the list, not the chips: the bar keeps
    // its place while the reader types.
    if (!_chips.isEmpty() && labels == _shownLabels && counts == _shownCounts) {
        if (selectedId != _shownSelected) {
            _shownSelected = selectedId;
            for (ClipLabelChip *c : std::as_const(_chips))
                c->setSelectedChip(c->labelId() == selectedId);
            if (ClipLabelChip *c = chip(selectedId)) {
                ensureWidgetVisible(c, edgeWidth, 0);
                if (!_row->isAncestorOf(QApplication::focusWidget()))
                    _keys->setCurrent(c);
            }
        }
        return;
    }
    _shownLabels = labels;
    _shownCounts = counts;
    _shownSelected = selectedId;
    // A chip with the keys hands them to the chip of the same label.
    qint64 focusedLabel = -1;
    for (ClipLabelChip *c : std::as_const(_chips)) {
        if (c->hasFocus())
            focusedLabel = c->labelId();
    }
    // The keyboard list is emptied before the chips it lists are deleted.
    _keys->setItems({});
    // Parked on the row meanwhile: a focused chip that goes passes the focus
    // on along the window's chain.
    if (focusedLabel >= 0)
        _row->setFocus(Qt::OtherFocusReason);
    qDeleteAll(_chips);
    _chips.clear();
    for (const ClipLabelItem &label : labels) {
        auto *chip = new ClipLabelChip(label.id, label.name, counts.value(label.id), _row);
        chip->setSelectedChip(label.id == selectedId);
        chip->setReadingColors(_background, _text);
        connect(chip, &QAbstractButton::clicked, this, [this, id = label.id] { emit labelSelected(id); });
        // The insert index is the chip count so far, which keeps label order and keeps the chip
        // ahead of the trailing stretch.
        _layout->insertWidget(int(_chips.size()), chip);
        chip->show();
        _chips.append(chip);
    }
    // The chosen chip in view, once the row is laid out.
    QTimer::singleShot(0, this, [this, selectedId] {
        if (ClipLabelChip *c = chip(selectedId))
            ensureWidgetVisible(c, edgeWidth, 0);
        _updateEdges();
    });
    _keys->setItems(QList<QWidget *>(_chips.cbegin(), _chips.cend()));
    // The chip of the label that had focus takes the focus back; failing that, the chosen chip
    // becomes current without taking focus.
    if (ClipLabelChip *again = chip(focusedLabel)) {
        _keys->setCurrent(again);
        _keys->focusCurrent();
    } else if (ClipLabelChip *selected = chip(selectedId)) {
        _keys->setCurrent(selected);
    }
}

// The pixel delta is used when present; otherwise the angle delta over 4, so a 120-unit notch
// moves 30. The larger axis wins, so a vertical wheel scrolls sideways, and up or left moves
// towards the start.
void ClipLabelBar::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4 : event->pixelDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (bar->maximum() == 0 || step == 0) {
        event->ignore(); // nothing to scroll sideways: the page scrolls
        return;
    }
    bar->setValue(bar->value() - step);
    event->accept();
}

// A linear search; an unknown id gives null.
ClipLabelChip *ClipLabelBar::chip(qint64 labelId) const
{
    for (ClipLabelChip *c : _chips)
        if (c->labelId() == labelId)
            return c;
    return nullptr;
}
