#include "ui/reading/topicemptypage.h"

#include "logic/topicpages.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The reason under a failed load wraps beyond this width (points).
constexpr int kReasonMaxWidth = 360;
} // namespace

TopicEmptyPage::TopicEmptyPage(QWidget *parent) : QWidget(parent)
{
    auto *el = new QVBoxLayout(this);
    el->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(IconRole::Ban, 48, Colors::secondaryLabel(), devicePixelRatioF()));
    el->addWidget(icon, 0, Qt::AlignHCenter);
    _label = new QLabel(this);
    _label->setFont(Fonts::ui(14));
    el->addWidget(_label, 0, Qt::AlignHCenter);
    _reason = new QLabel(this);
    _reason->setTextFormat(Qt::PlainText); // the board's or the network's words
    _reason->setFont(Fonts::ui(12));
    _reason->setWordWrap(true);
    _reason->setAlignment(Qt::AlignHCenter);
    el->addWidget(_reason, 0, Qt::AlignHCenter);
    _retry = new QPushButton(topic_pages::retryLabel(), this);
    _retry->setCursor(Qt::PointingHandCursor);
    el->addWidget(_retry, 0, Qt::AlignHCenter);
    _clearFilter = new QPushButton(topic_pages::clearFilterLabel(), this);
    _clearFilter->setCursor(Qt::PointingHandCursor);
    el->addWidget(_clearFilter, 0, Qt::AlignHCenter);
    el->addStretch(1);
}

void TopicEmptyPage::show(const QString &text, const QString &reason, bool failed, bool offersClearing)
{
    _label->setText(text);
    _reason->setText(failed ? reason : QString());
    // A wrapped label guesses a narrower width than its text needs and
    // cut a short reason: its width is the text's, up to the maximum.
    _reason->setFixedWidth(std::min(kReasonMaxWidth, _reason->fontMetrics().horizontalAdvance(_reason->text()) + 4));
    _reason->setVisible(failed);
    _retry->setVisible(failed);
    _clearFilter->setVisible(offersClearing);
}

void TopicEmptyPage::setReasonColor(const QColor &color)
{
    QPalette pal = _reason->palette();
    pal.setColor(QPalette::WindowText, color);
    _reason->setPalette(pal);
}
