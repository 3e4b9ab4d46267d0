#include "ui/reading/pagecontrols.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/reading/commentlayout.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kChevronInset = 8;
constexpr int kChevronSize = 36;
constexpr int kIndicatorAboveBottom = 58;
constexpr int kIndicatorHeight = 22; // 12-point text in its padded pill
constexpr int kContinueInset = 8;
constexpr int kEdgeButtonInset = 10;
constexpr int kEdgeButtonSize = 38;
constexpr int kClearGap = 4;

// The jumps to either end and the chevrons do what the topic's keys do
// (Home, End, the page keys, j/k across pages): Tab passes them by instead of
// stopping on buttons that float over the text. A screen reader still finds
// and presses them.
void floatOutOfTheTabChain(QWidget *control)
{
    control->setFocusPolicy(Qt::NoFocus);
}

QToolButton *chevron(IconRole role, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(Icons::icon(role, Colors::label()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kChevronSize, kChevronSize);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{background:rgba(128,128,128,60);border:none;border-radius:18px;}"));
    floatOutOfTheTabChain(b);
    return b;
}

// Round, 38 points across, a light shadow: the jumps to either end.
QToolButton *floatingEdgeButton(IconRole role, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icons::icon(role, Colors::blue()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kEdgeButtonSize, kEdgeButtonSize);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(b);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    b->setGraphicsEffect(shadow);
    floatOutOfTheTabChain(b);
    return b;
}

// The raised fill of the page's appearance, not the desktop's: the buttons
// float over the comments.
void fillEdgeButton(QToolButton *b, bool darkPage)
{
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:19px;}")
                         .arg(Colors::css(Colors::get(SystemColor::SecondaryBackground, darkPage))));
}

} // namespace

PageControls::PageControls(QWidget *area) : QObject(area), _area(area)
{
    _prev = chevron(IconRole::ChevronLeft, QStringLiteral("前のページ"), area);
    _next = chevron(IconRole::ChevronRight, QStringLiteral("次のページ"), area);
    _indicator = new QLabel(area);
    _indicator->setFont(Fonts::ui(12));
    _indicator->setAlignment(Qt::AlignCenter);
    _indicator->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,140);color:white;border-radius:11px;"
                                             "padding:2px 10px;}"));
    _continue = new QPushButton(area);
    _continue->setCursor(Qt::PointingHandCursor);
    // The one floating control with no key of its own stays in the Tab
    // chain; focused, it turns a deeper blue with a white ring inside.
    _continue->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;"
                                            "padding:4px 12px;font-weight:600;}QPushButton:disabled{background:%2;}"
                                            "QPushButton:focus{background:%3;border:2px solid white;padding:2px 10px;}")
                                 .arg(Colors::css(Colors::blue()), Colors::css(Colors::grey()),
                                      Colors::css(Colors::blue().darker(135))));
    _topButton = floatingEdgeButton(IconRole::ArrowUp, QStringLiteral("先頭へ"), area);
    _bottomButton = floatingEdgeButton(IconRole::ArrowDown, QStringLiteral("末尾へ"), area);
    for (QToolButton *b : {_topButton, _bottomButton})
        fillEdgeButton(b, Colors::isDark());
}

void PageControls::setState(const State &state)
{
    _prev->setVisible(state.paging && state.hasPrev);
    _next->setVisible(state.paging && state.hasNext);
    _indicator->setVisible(state.paging);
    _indicator->setText(state.indicator);
    _continue->setVisible(state.showsContinue);
    _continue->setText(state.continueText);
    _continue->setEnabled(state.continueEnabled);
}

void PageControls::setTextColor(const QColor &text)
{
    if (text == _text)
        return;
    _text = text;
    _prev->setIcon(Icons::icon(IconRole::ChevronLeft, text));
    _next->setIcon(Icons::icon(IconRole::ChevronRight, text));
    // Light text means a dark page.
    for (QToolButton *b : {_topButton, _bottomButton})
        fillEdgeButton(b, text.lightnessF() > 0.5);
}

QMargins PageControls::clearance(bool paging)
{
    const int top = kEdgeButtonInset + kEdgeButtonSize + kClearGap;
    const int bottom = kIndicatorAboveBottom + kIndicatorHeight / 2 + kClearGap;
    const int side = paging ? std::max(0, kChevronInset + kChevronSize + kClearGap - CommentLayout::paddingX) : 0;
    return {side, top, side, bottom};
}

void PageControls::place()
{
    const QSize area = _area->size();
    _prev->move(kChevronInset, (area.height() - _prev->height()) / 2);
    _next->move(area.width() - kChevronInset - _next->width(), (area.height() - _next->height()) / 2);
    _indicator->adjustSize();
    _indicator->move((area.width() - _indicator->width()) / 2, area.height() - kIndicatorAboveBottom - _indicator->height() / 2);
    _continue->adjustSize();
    _continue->move(area.width() - kContinueInset - _continue->width(), kContinueInset);
    _topButton->move((area.width() - _topButton->width()) / 2, kEdgeButtonInset);
    _bottomButton->move((area.width() - _bottomButton->width()) / 2,
                        area.height() - kEdgeButtonInset - _bottomButton->height());
    _topButton->raise();
    _bottomButton->raise();
    _prev->raise();
    _next->raise();
    _indicator->raise();
    _continue->raise();
}
