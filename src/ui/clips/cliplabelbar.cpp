#include "ui/clips/cliplabelbar.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int chipPaddingX = 14;
constexpr int chipHeight = 32;
} // namespace

ClipLabelChip::ClipLabelChip(qint64 labelId, const QString &name, int count, QWidget *parent)
    : QAbstractButton(parent), _labelId(labelId), _name(name.isEmpty() ? clips::unclassifiedName() : name), _count(count)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText(displayText());
    setAccessibleName(displayText());
}

QString ClipLabelChip::displayText() const
{
    return _count > 0 ? _name + QStringLiteral("(%1)").arg(_count) : _name;
}

void ClipLabelChip::setSelectedChip(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    updateGeometry();
    update();
}

QFont ClipLabelChip::_nameFont() const { return Fonts::ui(14, _selected ? QFont::Bold : QFont::Normal); }
QFont ClipLabelChip::_countFont() const { return Fonts::ui(11, _selected ? QFont::Bold : QFont::Normal); }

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
    QColor fill = _selected ? Colors::blue() : Colors::grey6();
    if (isDown())
        fill = fill.darker(110);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    const QColor text = _selected ? QColor(Qt::white) : Colors::label();
    p.setPen(text);
    const QFontMetrics nameMetrics(_nameFont());
    const int baseline = (height() + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    p.setFont(_nameFont());
    p.drawText(chipPaddingX, baseline, _name);
    if (_count > 0) {
        p.setFont(_countFont());
        p.drawText(chipPaddingX + nameMetrics.horizontalAdvance(_name) + 2, baseline, QStringLiteral("(%1)").arg(_count));
    }
}

ClipLabelBar::ClipLabelBar(QWidget *parent) : QScrollArea(parent), _row(new QWidget), _layout(new QHBoxLayout(_row))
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
}

void ClipLabelBar::setLabels(const QList<ClipLabelItem> &labels, const QHash<qint64, int> &counts, qint64 selectedId)
{
    qDeleteAll(_chips);
    _chips.clear();
    for (const ClipLabelItem &label : labels) {
        auto *chip = new ClipLabelChip(label.id, label.name, counts.value(label.id), _row);
        chip->setSelectedChip(label.id == selectedId);
        connect(chip, &QAbstractButton::clicked, this, [this, id = label.id] { emit labelSelected(id); });
        _layout->insertWidget(int(_chips.size()), chip);
        _chips.append(chip);
    }
}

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

ClipLabelChip *ClipLabelBar::chip(qint64 labelId) const
{
    for (ClipLabelChip *c : _chips)
        if (c->labelId() == labelId)
            return c;
    return nullptr;
}
