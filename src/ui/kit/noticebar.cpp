/*
 * Shows at most one open notice per host widget. show first dismisses any open bar on the host,
 * then creates, places and raises a new child bar. Each bar follows its host's size through an
 * event filter. It closes itself through _dismissBar, which marks it closed, removes the filter,
 * hides it and schedules deletion. current skips bars that are closed but not yet deleted.
 */
#include "ui/kit/noticebar.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

NoticeBar *NoticeBar::current(const QWidget *host)
{
    if (!host)
        return nullptr;
    // Only direct children are searched, and the first bar not yet closed is returned.
    const auto bars = host->findChildren<NoticeBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto *bar : bars)
        if (!bar->_closed)
            return bar;
    return nullptr;
}

NoticeBar *NoticeBar::show(QWidget *host, const QString &text, const QString &actionText, std::function<void()> action)
{
    hideFrom(host);
    auto *bar = new NoticeBar(host, text, actionText, std::move(action));
    bar->_place();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

void NoticeBar::hideFrom(QWidget *host)
{
    // Each pass closes the bar current found, which then stops counting, so the loop ends once no
    // open bar is left.
    while (NoticeBar *bar = current(host))
        bar->_dismissBar();
}

NoticeBar::NoticeBar(QWidget *host, const QString &text, const QString &actionText, std::function<void()> action)
    : QWidget(host), _run(std::move(action))
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 6, 0);
    row->setSpacing(8);

    _label = new QLabel(text, this);
    _label->setFont(Fonts::ui(13));
    _label->setTextFormat(Qt::PlainText);
    QPalette pal = _label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    _label->setPalette(pal);

    _action = new QPushButton(actionText, this);
    _action->setFont(Fonts::ui(13, QFont::DemiBold));
    _action->setFlat(true);
    _action->setCursor(Qt::PointingHandCursor);
    // The dark-appearance blue reads well on the dark bar in both appearances.
    _action->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
                               .arg(Colors::css(Colors::get(SystemColor::Blue, true))));
    // A click after closing is ignored. The action is copied and runs after the bar is dismissed,
    // so the bar is already hidden when the action runs.
    connect(_action, &QPushButton::clicked, this, [this] {
        if (_closed)
            return;
        const auto run = _run;
        _dismissBar();
        if (run)
            run();
    });

    _close = new QToolButton(this);
    _close->setIcon(Icons::icon(IconRole::Close, QColor(255, 255, 255, 200)));
    _close->setIconSize(QSize(16, 16));
    _close->setAutoRaise(true);
    _close->setFixedSize(32, 32);
    _close->setCursor(Qt::PointingHandCursor);
    accessibility::nameButton(_close, QStringLiteral("閉じる"));
    connect(_close, &QToolButton::clicked, this, [this] { _dismissBar(); });

    row->addWidget(_label, 1);
    row->addWidget(_action);
    row->addWidget(_close);
    host->installEventFilter(this);
}

QString NoticeBar::text() const
{
    return _label->text();
}

void NoticeBar::_place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The width is the host's width less both margins, capped at 640. The bar is centred
    // horizontally and sits 16 above the bottom edge. For a host of 800 × 600, w is 640, x is 80
    // and y is 536.
    const int w = qMin(host->width() - 2 * margin, 640);
    setGeometry((host->width() - w) / 2, host->height() - margin - barHeight, w, barHeight);
}

void NoticeBar::_dismissBar()
{
    // _closed makes repeated dismissal harmless, and tells current and the action handler to
    // ignore this bar until deleteLater runs.
    if (_closed)
        return;
    _closed = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    // The bar is placed again on every resize of the host; the event is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

// The bar is painted by hand as a dark rounded rectangle; WA_NoSystemBackground leaves the area
// outside its corners unfilled.
void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x32, 0x32, 0x34));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}
