/*
 * Builds a page's top bar: a back button, a centred title that can be swapped for any widget, and
 * a row of trailing buttons. The bar finds its navigation stack only when shown, then listens for
 * the stack's inset and back-state changes. _update turns those into the back button's visibility,
 * a top margin and the bar's fixed height. A press on back runs the handler given to setOnBack
 * when one is set, and otherwise calls the stack's maybePop.
 */
#include "ui/kit/navigationbar.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationstack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

NavigationBar::NavigationBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);

    _back = new QToolButton(this);
    _back->setIcon(Icons::icon(IconRole::Back, Colors::blue()));
    _back->setIconSize(QSize(22, 22));
    _back->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setFont(Fonts::ui(15));
    _back->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 0 4px; }")
                             .arg(Colors::css(Colors::blue())));
    _back->setMinimumSize(44, 44);
    // The button is icon-only until setBackText gives it text, so the accessible name is its only
    // label.
    accessibility::nameButton(_back, QStringLiteral("戻る"));
    // The button stays hidden until _update finds a page to go back to or a handler.
    _back->hide();
    connect(_back, &QToolButton::clicked, this, [this] {
        // A handler set with setOnBack takes the place of the stack entirely.
        if (_onBack) {
            _onBack();
        } else if (auto *stack = NavigationStack::of(this)) {
            stack->maybePop();
        }
    });

    _title = new QLabel(title, this);
    _title->setFont(Fonts::ui(16, QFont::DemiBold));
    _title->setAlignment(Qt::AlignCenter);
    // Plain text, so a title is never read as markup.
    _title->setTextFormat(Qt::PlainText);
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, Colors::label());
    _title->setPalette(pal);

    // The trailing buttons live in their own host widget, so ones added later still gather at the
    // right end.
    auto *trailingHost = new QWidget(this);
    _trailing = new QHBoxLayout(trailingHost);
    _trailing->setContentsMargins(0, 0, 0, 0);
    _trailing->setSpacing(0);

    row->addWidget(_back);
    row->addWidget(_title, 1);
    row->addWidget(trailingHost);
    // With no stack known yet and no handler, this leaves back hidden and the height at barHeight.
    _update();
}

void NavigationBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString NavigationBar::title() const
{
    return _title->text();
}

void NavigationBar::setTitleWidget(QWidget *widget)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // The layout hands back the item it held for the old widget; it is ours to delete.
    if (_titleWidget) {
        // The old title widget is deleted along with its layout item. On the first swap the label
        // is only hidden, and title() still reads its text.
        delete row->replaceWidget(_titleWidget, widget);
        delete _titleWidget;
    } else {
        delete row->replaceWidget(_title, widget);
        _title->hide();
    }
    _titleWidget = widget;
    // Stretch 1 lets the new widget take the middle as the label did.
    row->setStretchFactor(widget, 1);
}

void NavigationBar::setBackText(const QString &text)
{
    _back->setText(text);
    // With text, the label shows beside the icon. Empty text goes back to icon only.
    _back->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void NavigationBar::setOnBack(std::function<void()> onBack)
{
    _onBack = std::move(onBack);
}

QToolButton *NavigationBar::addTrailingButton(IconRole icon, const QString &toolTip, std::function<void()> onClick)
{
    auto *button = new QToolButton(this);
    button->setIcon(Icons::icon(icon, Colors::blue()));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    accessibility::nameButton(button, toolTip);
    button->setCursor(Qt::PointingHandCursor);
    // The handler is moved into the slot, and an empty one makes the click do nothing.
    connect(button, &QToolButton::clicked, this, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    _trailing->addWidget(button);
    return button;
}

void NavigationBar::addTrailingWidget(QWidget *widget)
{
    _trailing->addWidget(widget);
}

void NavigationBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _attach();
}

void NavigationBar::_attach()
{
    // The bar is built before its page is pushed; the stack is known once shown.
    NavigationStack *stack = NavigationStack::of(this);
    // For the same stack only a refresh is done, so the signals are not connected twice.
    if (stack == _stack)
        return _update();
    if (_stack)
        disconnect(_stack, nullptr, this, nullptr);
    _stack = stack;
    if (_stack) {
        connect(_stack, &NavigationStack::topInsetChanged, this, &NavigationBar::_update);
        connect(_stack, &NavigationStack::canGoBackChanged, this, &NavigationBar::_update);
    }
    _update();
}

void NavigationBar::_update()
{
    // Back is offered on every page above the stack's bottom one.
    bool canGoBack = false;
    if (_stack) {
        const auto pages = _stack->pages();
        // Starting at 1 skips the stack's bottom page. Back is offered when the bar is, or lies
        // inside, any page above it.
        for (int i = 1; i < pages.size(); ++i)
            if (pages[i] && (pages[i] == this || pages[i]->isAncestorOf(this)))
                canGoBack = true;
    }
    // Only a pushed page reaches the window's top edge; the bottom page (the
    // shell) keeps the caption area clear itself, so a bar inside it adds none.
    const int inset = _stack && canGoBack ? _stack->topInset() : 0;
    // The inset becomes a top margin, so the bar's row sits below the caption strip, and the
    // height grows by the same amount.
    setContentsMargins(0, inset, 0, 0);
    setFixedHeight(barHeight + inset);
    // A handler also shows back, even on the bottom page.
    _back->setVisible(canGoBack || bool(_onBack));
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Colors::background());
    // A one-point separator line along the bottom edge.
    p.fillRect(QRect(0, height() - 1, width(), 1), Colors::separator());
}
