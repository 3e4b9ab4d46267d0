/*
 * Builds the reading view's header and updates its texts; the view gets the buttons through
 * accessors and connects them itself. The constructor makes a title block of two plain-text labels
 * and a set of identically styled icon buttons. It then places them either into a NavigationBar
 * for a full page, or into a row with a one-pixel separator line below it for a tab's pane. The
 * filter button is created only in the pane layout. After construction, only setTopic and
 * setHasDraft change anything.
 */
#include "ui/reading/topicdetailheader.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/plaintext.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every header button is a fixed square of this side in pixels, with a 20 px icon inside.
constexpr int kHeaderButton = 44;

QToolButton *headerButton(IconRole role, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icons::icon(role, Colors::blue()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kHeaderButton, kHeaderButton);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    // The tip doubles as the accessible name, so a screen reader says the same word that the
    // tooltip shows.
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

TopicDetailHeader::TopicDetailHeader(TopicDetailLayout layout, QWidget *parent) : QWidget(parent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *titleBlock = new QWidget(this);
    auto *tl = new QVBoxLayout(titleBlock);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    // The board's title and posting time, never markup: a label would take
    // "<b>..." as rich text and load the images it names.
    _titleLabel = new QLabel(titleBlock);
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setFont(Fonts::ui(14, QFont::DemiBold));
    // Matches the 40 px floor used for elision in setTopic.
    _titleLabel->setMinimumWidth(40);
    _subtitleLabel = new QLabel(titleBlock);
    _subtitleLabel->setTextFormat(Qt::PlainText);
    _subtitleLabel->setFont(Fonts::ui(11));
    tl->addWidget(_titleLabel);
    tl->addWidget(_subtitleLabel);

    _searchButton = headerButton(IconRole::Search, QStringLiteral("検索"), this);
    // In a full page _filterButton stays null, so callers of filterButton() must check for it.
    if (layout == TopicDetailLayout::embeddedPane)
        _filterButton = headerButton(IconRole::Sliders, QStringLiteral("絞り込み"), this);
    _composeButton = headerButton(IconRole::Pencil, QStringLiteral("下書き"), this);
    _reloadButton = headerButton(IconRole::Refresh, QStringLiteral("再読み込み"), this);
    _menuButton = headerButton(IconRole::More, QStringLiteral("メニュー"), this);
    QList<QToolButton *> buttons{_searchButton};
    if (_filterButton)
        buttons << _filterButton;
    buttons << _composeButton << _reloadButton << _menuButton;

    // A full page returns here, so it gets no separator line: the navigation bar takes its place.
    if (layout == TopicDetailLayout::fullPage) {
        auto *navBar = new NavigationBar(QString(), this);
        navBar->setTitleWidget(titleBlock);
        for (QToolButton *b : buttons)
            navBar->addTrailingWidget(b);
        root->addWidget(navBar);
        return;
    }
    auto *row = new QWidget(this);
    auto *hl = new QHBoxLayout(row);
    hl->setContentsMargins(12, 4, 4, 4);
    hl->setSpacing(0);
    // The stretch of 1 gives the title all the spare width and keeps the buttons packed at the
    // right.
    hl->addWidget(titleBlock, 1);
    for (QToolButton *b : buttons)
        hl->addWidget(b);
    root->addWidget(row);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(Colors::css(Colors::separator())));
    root->addWidget(line);
}

void TopicDetailHeader::setTopic(const QString &title, const QString &subtitle, bool filtered, const QColor &text)
{
    // Elided to the label's width at call time, but never to less than 40 px. A later resize does
    // not elide again until setTopic is called, and the tooltip keeps the full title.
    _titleLabel->setText(_titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, qMax(40, _titleLabel->width())));
    _titleLabel->setToolTip(plainToolTip(title));
    _subtitleLabel->setText(subtitle);
    if (!filtered) {
        _subtitleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(Colors::css(Colors::secondaryOn(text))));
    } else {
        _subtitleLabel->setStyleSheet(
            QStringLiteral("color:%1;font-weight:bold;").arg(Colors::css(Colors::orange())));
    }
}

// The compose button is shown only while a draft exists.
void TopicDetailHeader::setHasDraft(bool hasDraft) { _composeButton->setVisible(hasDraft); }
