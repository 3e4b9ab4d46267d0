/*
 * A scroll area that shows one page of comments as stacked CommentTile widgets, followed by a
 * footer with a next-hundred button, a load-more button and a spinner. setComments rebuilds the
 * tiles only when the list of comment numbers changes and otherwise updates them in place.
 * relayout places every tile and the footer by hand, reports each height to the shared measurer,
 * and keeps the reading position while heights change. Scrolling goes through jumpTo or animateTo,
 * both clamped to the scroll range. Every change of the scroll value restarts a short timer, so
 * scrollEnded fires once scrolling pauses.
 */
#include "ui/reading/topicdetailpage.h"

#include "logic/topicpages.h"
#include "logic/variablelistmeasurer.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/colors.h"
#include "ui/kit/transientscrollbar.h"
#include "ui/reading/commenttile.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <optional>

namespace {
constexpr int kFooterGap = 12;
constexpr int kBottomSpace = 80;
constexpr int kButtonHeight = 36;
// scrollEnded fires this long after the last scroll value change.
constexpr int kScrollEndMs = 80;
} // namespace

// The measurer is held by reference, so it must outlive the page. _content is handed to setWidget
// below, which takes ownership of it.
TopicDetailPage::TopicDetailPage(int pageIndex, VariableListMeasurer &measurer, QWidget *parent)
    : QScrollArea(parent), _pageIndex(pageIndex), _measurer(measurer), _content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The view holds the reading focus; a page would keep the arrows and PgUp/PgDn.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollBar = new TransientScrollBar(this);
    _scrollAnimation = new QVariantAnimation(this);
    _scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Animation frames go through jumpTo, so each frame is clamped to the range that holds at that
    // moment.
    connect(_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { jumpTo(v.toDouble()); });
    // The content's size is set only by relayout, not by the scroll area.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    // A screen reader walks the page as a list of its comments.
    accessibility::setRole(_content, QAccessible::List);
    _content->setAccessibleName(QStringLiteral("コメント"));
    setWidget(_content);

    _next = new QPushButton(topic_pages::nextHundredLabel(), _content);
    _next->setCursor(Qt::PointingHandCursor);
    _next->setFlat(true);
    // Reached by Tab at the page's end: the focus shows as the lists' ring does.
    _next->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-weight:600;}"
                                        "QPushButton:focus{border:2px solid %1;border-radius:6px;}")
                             .arg(Colors::css(Colors::blue())));
    connect(_next, &QPushButton::clicked, this, &TopicDetailPage::nextRequested);
    _loadMore = new QPushButton(topic_pages::loadMoreLabel(false), _content);
    _loadMore->setCursor(Qt::PointingHandCursor);
    // Focused from the keyboard: a deeper blue with a white ring inside.
    _loadMore->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                            "padding:6px 16px;font-weight:600;}"
                                            "QPushButton:disabled{background:%2;}"
                                            "QPushButton:focus{background:%3;border:2px solid white;padding:4px 14px;}")
                                 .arg(Colors::css(Colors::blue()), Colors::css(Colors::grey()),
                                      Colors::css(Colors::blue().darker(135))));
    connect(_loadMore, &QPushButton::clicked, this, &TopicDetailPage::loadMoreRequested);
    _spinner = new AppSpinner(20, false, _content);
    _next->hide();
    _loadMore->hide();
    _spinner->hide();

    _scrollEnd = new QTimer(this);
    _scrollEnd->setSingleShot(true);
    _scrollEnd->setInterval(kScrollEndMs);
    connect(_scrollEnd, &QTimer::timeout, this, &TopicDetailPage::scrollEnded);
    // Every value change, each animation frame included, restarts the timer. A 150 ms animation
    // therefore emits scrolled on each frame and scrollEnded once, 80 ms after its last frame.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        _scrollEnd->start();
        emit scrolled();
    });
}

void TopicDetailPage::setComments(const QList<Comment> &comments, double fontSize)
{
    QList<qint64> numbers;
    numbers.reserve(comments.size());
    for (const Comment &c : comments)
        numbers.append(c.no);
    // The same numbers in the same order keep the existing tiles; only those whose comment differs
    // get setComment.
    if (numbers == _numbers) {
        // Same comments; votes or previews may have changed.
        for (int i = 0; i < comments.size(); ++i) {
            if (!(_tiles[i]->comment() == comments[i]))
                _tiles[i]->setComment(comments[i]);
        }
        setFontSize(fontSize);
    } else {
        // Any other change of the numbers, a reorder included, deletes all tiles and builds them
        // anew.
        qDeleteAll(_tiles);
        _tiles.clear();
        _tilesByNo.clear();
        _numbers = numbers;
        _tiles.reserve(comments.size());
        for (const Comment &c : comments) {
            auto *tile = new CommentTile(c, fontSize, _content);
            _tiles.append(tile);
            _tilesByNo.insert(c.no, tile);
        }
    }
    // The setup runs again on every tile on each call, kept tiles included.
    if (_tileSetup)
        for (CommentTile *tile : std::as_const(_tiles))
            _tileSetup(tile);
    // The accessible description names the first and last comment numbers, for example 101 and 200
    // for a page holding comments 101 to 200.
    accessibility::describe(_content, _numbers.isEmpty() ? QStringLiteral("コメント")
                                                         : QStringLiteral("コメント No.%1〜%2").arg(_numbers.constFirst()).arg(_numbers.constLast()));
    relayout();
    // Tiles are shown only after relayout, so they appear already in place.
    for (CommentTile *tile : std::as_const(_tiles))
        tile->show();
}

void TopicDetailPage::setFooter(const Footer &footer)
{
    _footer = footer;
    _loadMore->setText(topic_pages::loadMoreLabel(footer.loadingMore));
    _loadMore->setEnabled(!footer.loadingMore);
    relayout();
}

void TopicDetailPage::setFontSize(double fontSize)
{
    for (auto *tile : std::as_const(_tiles))
        tile->setFontSize(fontSize);
}

void TopicDetailPage::cancelPresses()
{
    for (CommentTile *tile : std::as_const(_tiles))
        tile->cancelPress();
}

double TopicDetailPage::offset() const { return verticalScrollBar()->value(); }
double TopicDetailPage::maxExtent() const { return verticalScrollBar()->maximum(); }
double TopicDetailPage::viewportHeight() const { return viewport()->height(); }

void TopicDetailPage::jumpTo(double offset)
{
    // The scroll bar holds integers, so the clamped offset is rounded: 120.6 becomes 121.
    verticalScrollBar()->setValue(qRound(qBound(0.0, offset, maxExtent())));
}

void TopicDetailPage::animateTo(double offset, int ms)
{
    // The end is clamped once here; jumpTo clamps each frame again in case the content shrinks
    // meanwhile.
    const double target = qBound(0.0, offset, maxExtent());
    _scrollAnimation->stop();
    _scrollAnimation->setDuration(ms);
    _scrollAnimation->setStartValue(this->offset());
    _scrollAnimation->setEndValue(target);
    _scrollAnimation->start();
}

bool TopicDetailPage::isScrollAnimating() const { return _scrollAnimation->state() == QAbstractAnimation::Running; }

double TopicDetailPage::scrollTarget() const
{
    // While an animation runs this is its end, so repeated presses add up. From 0, with a scroll
    // to 120 under way, the next arrow press aims at 240 rather than at the current offset plus
    // 120.
    return isScrollAnimating() ? _scrollAnimation->endValue().toDouble() : offset();
}

void TopicDetailPage::setClearance(const QMargins &clearance)
{
    // Equal margins return early, so no needless resize or relayout happens.
    if (clearance == viewportMargins())
        return;
    setViewportMargins(clearance); // the viewport's resize lays the tiles out again
}

void TopicDetailPage::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void TopicDetailPage::relayout()
{
    const int width = viewport()->width();
    // Before the viewport has a width nothing is measured, and _laidOut stays false.
    if (width <= 0)
        return;
    // The measurer needs a slot for each tile's index before onItemSize is called for it.
    _measurer.ensureCapacity(int(_tiles.size()));
    // The comment at the top keeps its place when the tiles above it change
    // height (a new width, the scroll bar coming or going, a new font size);
    // a sought comment is kept in place by the correction below instead.
    std::optional<std::pair<int, double>> anchor;
    // Kept only once the page was laid out, scrolled below the top and with no target pending. For
    // example, at offset 500 with item 3 starting at 450 and 200 high, the fraction is 0.25; if
    // item 3 then starts at 480 and is 240 high, the page jumps to 540.
    if (_laidOut && !_tiles.isEmpty() && offset() > 0 && !_measurer.pendingTarget()) {
        const int i = _measurer.offsetToIndex(int(_tiles.size()), offset());
        const double h = _measurer.heightAt(i).value_or(0);
        if (h > 0)
            anchor = std::pair{i, (offset() - _measurer.indexToOffset(i)) / h};
    }
    bool correct = false;
    int y = 0;
    for (int i = 0; i < _tiles.size(); ++i) {
        CommentTile *tile = _tiles[i];
        const int h = tile->heightForWidth(width);
        tile->setGeometry(0, y, width, h);
        // The call comes before || so every tile's height is reported, even after one report has
        // already asked for a correction.
        correct = _measurer.onItemSize(i, h) || correct;
        y += h;
    }
    _measurer.setMeasureRequest(false);
    y += kFooterGap;
    _next->setVisible(_footer.showsNext);
    _loadMore->setVisible(_footer.showsLoadMore);
    // The spinner shows only while loading and only when the next-hundred button is not shown.
    _spinner->setVisible(_footer.loadingMore && !_footer.showsNext);
    const std::pair<QWidget *, bool> buttons[] = {{_next, _footer.showsNext}, {_loadMore, _footer.showsLoadMore}};
    for (const auto &[button, shown] : buttons) {
        if (!shown)
            continue;
        // Each visible button is at least 160 wide, centred, and stacked below the one before it.
        const int w = qMax(160, button->sizeHint().width());
        button->setGeometry((width - w) / 2, y, w, kButtonHeight);
        y += kButtonHeight + kFooterGap;
    }
    if (_footer.loadingMore && !_footer.showsNext) {
        _spinner->setGeometry((width - 20) / 2, y, 20, 20);
        y += 20 + kFooterGap;
    }
    y += kBottomSpace;
    // The content's height is the sum of tiles, footer and the extra bottom space, so the last
    // comment can scroll up above the bottom edge.
    _content->resize(width, y);
    _laidOut = true;
    if (anchor) {
        const auto [i, fraction] = *anchor;
        // Restores the same fraction of the same comment at the top, using the heights measured
        // just now.
        jumpTo(_measurer.indexToOffset(i) + fraction * _measurer.heightAt(i).value_or(0));
    }

    // A sought comment stays in place while the tiles above it change height.
    if (correct && !_correctionQueued) {
        _correctionQueued = true;
        // Deferred to the event loop; _correctionQueued folds the relayouts of one pass into a
        // single correction.
        QTimer::singleShot(0, this, [this] {
            _correctionQueued = false;
            // Checked again when the correction runs, since the target may have been reached or
            // cleared in the meantime.
            if (_laidOut && _measurer.pendingTarget())
                jumpTo(_measurer.indexToOffset(*_measurer.pendingTarget()));
        });
    }
}
