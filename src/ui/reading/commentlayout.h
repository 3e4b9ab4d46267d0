#pragma once
// Where everything of one comment tile goes at a given width: the header, the
// anchor chips, the body text with its links, the link preview cards, the
// thumbnail box, the vote bar, the vote buttons and the replies pill. Pure
// geometry over QTextLayout (no widget), cached for the last width, so a page
// of tiles lays out without child widgets and hit tests are plain rectangles.
#include "core/records.h"
#include "logic/linkspans.h"
#include "logic/votebargeometry.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <memory>

class CommentLayout {
public:
    struct Chip {
        qint64 no = 0;
        QRectF rect;
        bool available = false;
    };
    struct LinkArea {
        QString url;
        QRectF rect;
    };
    struct PreviewCard {
        QString url;
        QString thumbnail;      // empty: no image column
        QRectF rect;
        QRectF thumbRect;       // empty when there is no image column
        QStringList titleLines; // at most two, the last elided
        QStringList descriptionLines;
        QString addressLine;
        QPointF textOrigin;
    };
    enum class HitKind { None, Chip, Link, Preview, Thumbnail, PlusVote, MinusVote, Replies, Collapsed };
    struct Hit {
        HitKind kind = HitKind::None;
        int index = -1; // into chips(), links() or previews()
    };

    CommentLayout();
    ~CommentLayout();

    // Inputs; each drops the cached geometry.
    void setComment(const Comment &comment);
    void setFontSize(double points);
    void setAnchorExists(std::function<bool(int)> test);
    // A muted comment: one line naming the rule instead of everything else;
    // an empty label lays the comment out in full.
    void setCollapsedRule(const QString &ruleLabel);
    bool isCollapsed() const { return !_collapsedRule.isEmpty(); }
    // "No.N  ミュートしたコメント（ルール: …）"
    QString collapsedText() const;
    // Width of the loaded thumbnail (its height is fixed), 0 before loading.
    void setThumbnailWidth(double width);

    const Comment &comment() const { return _comment; }
    double fontSize() const { return _fontSize; }

    // Lays out at `width` unless that width is the cached one.
    void layout(int width);
    int width() const { return _width; }
    int height() const { return _height; }
    // Height at a width without keeping that width's geometry.
    int heightForWidth(int width);

    QString headerText() const;
    QRectF headerRect() const { return _headerRect; }
    QRectF statusIconRect() const { return _statusIconRect; }
    const QList<Chip> &chips() const { return _chips; }
    QPointF bodyOrigin() const { return _bodyOrigin; }
    const QTextLayout &bodyLayout() const { return *_body; }
    const QList<LinkArea> &links() const { return _links; }
    const QList<PreviewCard> &previews() const { return _previews; }
    QRectF thumbnailRect() const { return _thumbRect; } // empty without imageUrl
    VoteBarGeometry voteBar() const { return _voteBar; }
    QRectF voteBarRect() const { return _voteBarRect; }
    QRectF plusRect() const { return _plusRect; }
    QRectF minusRect() const { return _minusRect; }
    QRectF repliesRect() const { return _repliesRect; } // empty without reverse anchors
    QString plusText() const;
    QString minusText() const;
    QString repliesText() const;

    Hit hitAt(QPointF point) const;
    // The body's character position nearest to `point` (for a selection with
    // the mouse): before the first line its start, after the last its end.
    int bodyPositionAt(QPointF point) const;

    // The anchor chip row: wrapping, each line against the right edge,
    // `chipGap` apart both ways. Empty anchors give no chips (and no space).
    static QList<Chip> layoutChips(const QList<qint64> &anchors, const std::function<bool(qint64)> &exists, QPointF topLeft,
                                   double width);
    // One link preview card with its top-left corner at `topLeft`.
    static PreviewCard previewCard(const CommentUrl &url, QPointF topLeft, double width);

    // Fonts in logical pixels.
    QFont headerFont() const;
    QFont chipFont() const;
    QFont bodyFont() const;
    QFont voteFont() const;
    QFont repliesFont() const;
    static QFont previewTitleFont();
    static QFont previewDescriptionFont();
    static QFont previewAddressFont();

    static constexpr int paddingX = 16;
    static constexpr int paddingY = 10;
    static constexpr int gap = 6;
    static constexpr int chipGap = 4;
    static constexpr int statusIconSize = 14;
    static constexpr int thumbnailHeight = 40;
    static constexpr int previewThumbSize = 80;
    static constexpr int buttonHeight = 28;
    static constexpr int repliesIconSize = 14;
    static constexpr int chevronSize = 12;

private:
    void _rebuildBody();
    void _compute(int width, bool keep);
    double _layoutBody(double top, double textWidth);

    Comment _comment;
    QString _collapsedRule;
    double _fontSize = 16;
    double _thumbWidth = 0;
    std::function<bool(int)> _anchorExists;
    std::unique_ptr<QTextLayout> _body;
    QList<LinkSpan> _spans;
    bool _bodyDirty = true;

    int _width = -1;
    int _height = 0;
    QHash<int, int> _heights; // by width, for the few widths a resize goes through
    QRectF _headerRect;
    QRectF _statusIconRect;
    QList<Chip> _chips;
    QPointF _bodyOrigin;
    QList<LinkArea> _links;
    QList<PreviewCard> _previews;
    QRectF _thumbRect;
    VoteBarGeometry _voteBar;
    QRectF _voteBarRect;
    QRectF _plusRect;
    QRectF _minusRect;
    QRectF _repliesRect;
};

// Lines of `text` broken to `width`, at most `maxLines`, the last elided.
QStringList elidedLines(const QString &text, const QFont &font, double width, int maxLines);
