#include "ui/shell/sectionbar.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A flat text button drawn here rather than by a style sheet: the first style
// sheet brings in the style-sheet machinery, which the first frame can do without.
class SectionButton : public QPushButton {
public:
    static constexpr int padX = 10;
    static constexpr int padY = 4;

    explicit SectionButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        accessibility::setRole(this, QAccessible::PageTab);
    }

    void setColour(const QColor &colour)
    {
        _colour = colour;
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * padX, fm.height() + 2 * padY};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(_colour);
        p.drawText(rect().adjusted(padX, padY, -padX, -padY), Qt::AlignCenter, text());
    }

private:
    QColor _colour;
};

} // namespace

SectionBar::SectionBar(const QList<std::pair<QString, QString>> &items, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(barHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    for (const auto &[id, label] : items) {
        auto *b = new SectionButton(label, this);
        b->setObjectName(id);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, id = id] { emit sectionClicked(id); });
        layout->addWidget(b);
        _buttons.append(b);
    }
    layout->addStretch(1);
    // Reached by Tab, not by a click: a click leaves Space and the arrows to
    // the reading view.
    _keys = new KeyboardList(this);
    _keys->setTabOnly(true);
    _keys->setItems(QList<QWidget *>(_buttons.cbegin(), _buttons.cend()));
    accessibility::setRole(this, QAccessible::PageTabList);
    setAccessibleName(QStringLiteral("セクション"));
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
        static_cast<SectionButton *>(b)->setColour(selected ? Colors::blue() : Colors::label());
        b->setProperty("selected", selected);
        b->setAccessibleDescription(selected ? QStringLiteral("選択中") : QString());
        // Tab comes back to the selected section, unless the bar has the keys.
        if (selected && !(QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
            _keys->setCurrent(b);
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
    // Opaque over the window's colour: a translucent line as tall as the
    // window is blended row by row on the toolkit's fill threads.
    p.fillRect(QRect(stripWidth / 2, 0, 1, height()),
               Colors::over(Colors::separator(), palette().color(backgroundRole())));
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
