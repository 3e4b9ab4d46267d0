/*
 * Builds a bottom sheet on a ModalPage panel: a column holding a card with an optional header and
 * a scrolling list of actions, and, once setCancelAction is called, a second card below it with
 * the cancel button. Every button comes from _makeButton, which wires a click to dismiss-then-run
 * and routes the button's key presses through this sheet's event filter. _buttons and _step turn
 * Down, Up and Return into menu navigation. layoutPanel sizes the column for its width, anchors it
 * to the bottom and caps its height, so the action list scrolls in a short window.
 */
#include "ui/kit/actionsheet.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/kitstyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The title and the message share this look and differ only in weight.
QLabel *headerLabel(const QString &text, int size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // titles and messages may quote a name the reader gave
    label->setFont(Fonts::ui(size, weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Colors::secondaryLabel());
    label->setPalette(pal);
    return label;
}

// Asks for all of its content's height; the sheet decides how much it gets.
class ActionScroll : public QScrollArea {
public:
    explicit ActionScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        viewport()->setAutoFillBackground(false);
    }
    // Asking for the whole content height makes the column request room for every action;
    // layoutPanel then decides how much it actually gets.
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    // A minimum of 44 keeps some of the list visible when the window is short, and lets the scroll
    // area shrink that far instead of pushing the card off-screen.
    QSize minimumSizeHint() const override { return QSize(0, 44); }
};

} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &message, QWidget *parent) : ModalPage(parent)
{
    auto *container = new QWidget(this);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *group = new KitCard(13, container);
    _group = group;
    _groupLayout = new QVBoxLayout(group);
    _groupLayout->setContentsMargins(0, 0, 0, 0);
    _groupLayout->setSpacing(0);
    column->addWidget(group);

    // The header exists only if either text is non-empty; _hasHeader later decides the first
    // separator and whether the group card shows at all.
    if (!title.isEmpty() || !message.isEmpty()) {
        _hasHeader = true;
        auto *header = new QWidget(group);
        auto *headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(16, 12, 16, 12);
        headerLayout->setSpacing(4);
        if (!title.isEmpty())
            headerLayout->addWidget(headerLabel(title, 13, QFont::DemiBold, header));
        if (!message.isEmpty())
            headerLayout->addWidget(headerLabel(message, 13, QFont::Normal, header));
        _groupLayout->addWidget(header);
    }
    auto *scroll = new ActionScroll(group);
    _actions = new QWidget(scroll);
    _actionsLayout = new QVBoxLayout(_actions);
    _actionsLayout->setContentsMargins(0, 0, 0, 0);
    _actionsLayout->setSpacing(0);
    scroll->setWidget(_actions);
    _actions->setAutoFillBackground(false); // setWidget() turned it on; the card paints the fill
    _groupLayout->addWidget(scroll);
    setPanel(container);
}

QPushButton *ActionSheet::_makeButton(const QString &text, ActionStyle style, std::function<void()> run)
{
    auto *button = new KitActionButton(text, style);
    button->installEventFilter(this); // the arrows go from button to button
    connect(button, &QPushButton::clicked, this, [this, run = std::move(run)] {
        // Closed first: the action may present the next sheet or page.
        if (!dismiss())
            return;
        if (run)
            run();
    });
    return button;
}

QPushButton *ActionSheet::addAction(const QString &text, std::function<void()> run, ActionStyle style)
{
    // A separator goes before every action except a first one with no header above it: header, A,
    // B gives header, line, A, line, B; without a header it gives A, line, B.
    if (_hasHeader || _actionCount > 0)
        _actionsLayout->addWidget(new KitSeparator(Qt::Horizontal, _actions));
    auto *button = _makeButton(text, style, std::move(run));
    // _makeButton creates the button without a parent, so it is placed inside the scrolled actions
    // widget here.
    button->setParent(_actions);
    _actionsLayout->addWidget(button);
    ++_actionCount;
    return button;
}

QPushButton *ActionSheet::setCancelAction(const QString &text, ActionStyle style, std::function<void()> run)
{
    // The cancel card is created on the first call only and appended under the group in the
    // container's column; later calls reuse it.
    if (!_cancelCard) {
        auto *card = new KitCard(13, panel());
        _cancelCard = card;
        _cancelLayout = new QVBoxLayout(card);
        _cancelLayout->setContentsMargins(0, 0, 0, 0);
        panel()->layout()->addWidget(card);
    }
    // Empties the card first so each call leaves exactly one cancel button, and deleting the old
    // button also drops its click connection.
    while (auto *item = _cancelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *button = _makeButton(text, style, std::move(run));
    button->setParent(_cancelCard);
    // The cancel button is always the emphasised one of its card.
    button->setFont(Fonts::ui(15, QFont::DemiBold));
    _cancelLayout->addWidget(button);
    return button;
}

void ActionSheet::layoutPanel()
{
    QWidget *container = panel();
    if (!container)
        return;
    // A sheet with only a cancel button hides the empty group card.
    _group->setVisible(_hasHeader || _actionCount > 0);
    const int margin = 16;
    // A 1000-point window gives min(420, 968) = 420; a 400-point window gives 400 − 32 = 368.
    const int w = qMin(maxWidth, width() - 2 * margin);
    // Height for that width counts wrapped header lines, which a plain size hint would not.
    const int h = container->layout()->hasHeightForWidth() ? container->layout()->heightForWidth(w)
                                                          : container->sizeHint().height();
    // The column hangs from the bottom margin but never rises above the host's top inset. With
    // height 800 and h 300, top is 800 − 16 − 300 = 484; with h 900, top is 16 plus the inset.
    const int top = qMax(margin + hostTopInset(), height() - margin - h);
    // The height is clipped to what remains above the bottom margin; the ActionScroll absorbs the
    // cut and scrolls.
    container->setGeometry((width() - w) / 2, top, w, qMin(h, height() - top - margin));
}

QList<QPushButton *> ActionSheet::_buttons() const
{
    QList<QPushButton *> out;
    // Direct children only, so separators and header labels are skipped; actions come first and
    // the cancel card's button last.
    for (QPushButton *b : _actions->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        out.append(b);
    if (_cancelCard)
        for (QPushButton *b : _cancelCard->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            out.append(b);
    return out;
}

// Down and Up from `from` (null: the sheet itself), round the ends as a menu does.
bool ActionSheet::_step(const QWidget *from, int key)
{
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return false;
    QPushButton *to = stepFocus(_buttons(), from, key);
    // Without a button to move to, the key is left unhandled for the caller to pass on.
    if (!to)
        return false;
    // QScrollArea::setWidget places _actions inside the viewport, whose parent is the scroll area.
    // Only action buttons are scrolled into view; the cancel card lies outside the scroll.
    if (auto *scroll = qobject_cast<QScrollArea *>(_actions->parentWidget() ? _actions->parentWidget()->parentWidget() : nullptr))
        if (_actions->isAncestorOf(to))
            scroll->ensureWidgetVisible(to, 0, 0);
    return true;
}

void ActionSheet::keyPressEvent(QKeyEvent *event)
{
    // A key reaching the sheet itself means no button has focus, so stepping starts from null.
    if (event->modifiers() == Qt::NoModifier && _step(nullptr, event->key())) {
        event->accept();
        return;
    }
    ModalPage::keyPressEvent(event);
}

bool ActionSheet::eventFilter(QObject *watched, QEvent *event)
{
    // This filter is installed on every button; presses with modifiers, and keys other than the
    // arrows and Return, go on to the base filter.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && key->modifiers() == Qt::NoModifier) {
            if (_step(button, key->key()))
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Clicking goes through the same dismiss-then-run path as a mouse press.
                button->click();
                return true;
            }
        }
    }
    return ModalPage::eventFilter(watched, event);
}
