#pragma once
// One page of the topic detail view: a vertical list of up to 100 comment
// tiles, then "次の100件へ" (every page but the last) or "さらに読み込む"
// (last page, no filter), a small spinner while loading more, and 80 points
// of space. Tiles are laid out by hand (one painted widget each) and their
// heights go to the page's measurer, so offsets of comments are known
// without asking the tiles.
#include "core/records.h"

#include <QHash>
#include <QList>
#include <QScrollArea>

#include <functional>

class AppSpinner;
class QPushButton;
class QTimer;
class QVariantAnimation;
class TransientScrollBar;
class CommentTile;
class VariableListMeasurer;

class TopicDetailPage : public QScrollArea {
    Q_OBJECT
public:
    struct Footer {
        bool showsNext = false;
        bool showsLoadMore = false;
        bool loadingMore = false;
    };

    TopicDetailPage(int pageIndex, VariableListMeasurer &measurer, QWidget *parent = nullptr);

    int pageIndex() const { return _pageIndex; }
    // Gives a tile its actions and state (status, anchors, highlight); called
    // for every tile each time the page's comments are set.
    using TileSetup = std::function<void(CommentTile *tile)>;
    void setTileSetup(TileSetup setup) { _tileSetup = std::move(setup); }
    // Replaces the tiles when the comments differ (by number) from the shown ones.
    void setComments(const QList<Comment> &comments, double fontSize);
    void setFooter(const Footer &footer);
    void setFontSize(double fontSize);
    // Bands along the edges where the view's floating controls stand: the
    // comments scroll between them, so no control covers a line of text.
    void setClearance(const QMargins &clearance);

    // Built and laid out at a real width.
    bool isLaidOut() const { return _laidOut; }
    double offset() const;
    double maxExtent() const;
    double viewportHeight() const;
    double extentAfter() const { return maxExtent() - offset(); }
    void jumpTo(double offset);
    // Scrolls to `offset` (limited to the range) with an ease-out over `ms`.
    // While one runs, scrollTarget() is where it ends.
    void animateTo(double offset, int ms);
    bool isScrollAnimating() const;
    double scrollTarget() const;

    QList<qint64> numbers() const { return _numbers; }
    CommentTile *tileForNo(qint64 no) const { return _tilesByNo.value(no); }
    QList<CommentTile *> tiles() const { return _tiles; }
    QPushButton *nextButton() const { return _next; }
    QPushButton *loadMoreButton() const { return _loadMore; }
    TransientScrollBar *scrollIndicator() const { return _scrollBar; }

    // Presses on tiles end without a click or long press (the strip swipes).
    void cancelPresses();

    // Lays the tiles out now (normally done on resize and content changes).
    void relayout();

signals:
    void nextRequested();
    void loadMoreRequested();
    void scrolled();
    void scrollEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int _pageIndex;
    VariableListMeasurer &_measurer;
    QWidget *_content;
    QList<qint64> _numbers;
    QList<CommentTile *> _tiles;
    QHash<qint64, CommentTile *> _tilesByNo;
    QPushButton *_next;
    QPushButton *_loadMore;
    AppSpinner *_spinner;
    QTimer *_scrollEnd;
    TransientScrollBar *_scrollBar;
    QVariantAnimation *_scrollAnimation;
    Footer _footer;
    TileSetup _tileSetup;
    bool _laidOut = false;
    bool _correctionQueued = false;
};
