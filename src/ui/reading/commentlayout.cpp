/*
 * Computes one comment tile's geometry from the comment, the font size, the collapse rule and the
 * anchor test, without widgets. The body's QTextLayout is rebuilt only when the comment or the
 * font size changes (_bodyDirty). Each pass then places the header, chips, body lines with their
 * link rectangles, preview cards, thumbnail, vote bar and buttons from top to bottom, gap apart,
 * and records the height for that width. hitAt and bodyPositionAt read the rectangles of the last
 * computation, so layout or heightForWidth must run at the tile's width first. A collapsed comment
 * stops after the header and clears every other rectangle.
 */
#include "ui/reading/commentlayout.h"

#include "ui/kit/fonts.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Padding inside a preview card around its text column.
constexpr int previewPadding = 8;
constexpr int previewGap = 6; // below each card

QTextOption wrapping()
{
    QTextOption option;
    // Long words or URLs with no break opportunity still wrap, broken anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

QStringList elidedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    // Empty text or a width of zero or less gives no lines; a maxLines of zero or less gives none
    // either, through the loop condition.
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes the rest, elided.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Each line is its own slice of the text, trimmed of surrounding whitespace.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// _body starts as an empty layout so that bodyLayout() has something to return before the first
// build.
CommentLayout::CommentLayout() : _body(std::make_unique<QTextLayout>()) {}
CommentLayout::~CommentLayout() = default;

void CommentLayout::setComment(const Comment &comment)
{
    // A new comment marks the body for rebuilding and drops the cached width and heights, so the
    // next layout or heightForWidth recomputes.
    _comment = comment;
    _bodyDirty = true;
    _width = -1;
    _heights.clear();
}

void CommentLayout::setCollapsedRule(const QString &ruleLabel)
{
    // The same label keeps the cached geometry.
    if (ruleLabel == _collapsedRule)
        return;
    _collapsedRule = ruleLabel;
    // Only the geometry depends on the rule, so the body's text layout is not rebuilt.
    _width = -1;
    _heights.clear();
}

QString CommentLayout::collapsedText() const
{
    return QStringLiteral("No.%1  ミュートしたコメント（ルール: %2）").arg(_comment.no).arg(_collapsedRule);
}

void CommentLayout::setFontSize(double points)
{
    // An equal size keeps the caches. A new size rebuilds the body, because the body font carries
    // the size.
    if (points == _fontSize)
        return;
    _fontSize = points;
    _bodyDirty = true;
    _width = -1;
    _heights.clear();
}

void CommentLayout::setAnchorExists(std::function<bool(int)> test)
{
    _anchorExists = std::move(test);
    // Chips already laid out get their availability updated in place, without a new layout; with
    // no test, every chip is unavailable.
    for (auto &chip : _chips)
        chip.available = _anchorExists && _anchorExists(chip.no);
}

void CommentLayout::setThumbnailWidth(double width)
{
    if (width == _thumbWidth)
        return;
    _thumbWidth = width;
    if (!_thumbRect.isEmpty()) // the height stays: only the box's width follows
        _thumbRect.setWidth(_thumbWidth > 0 ? _thumbWidth : thumbnailHeight);
}

QFont CommentLayout::headerFont() const { return Fonts::ui(13); }
QFont CommentLayout::chipFont() const { return Fonts::ui(12, QFont::Medium); }
QFont CommentLayout::voteFont() const { return Fonts::ui(14); }
QFont CommentLayout::repliesFont() const { return Fonts::ui(12, QFont::Bold); }
QFont CommentLayout::previewTitleFont() { return Fonts::ui(13, QFont::Bold); }
QFont CommentLayout::previewDescriptionFont() { return Fonts::ui(11); }
QFont CommentLayout::previewAddressFont() { return Fonts::ui(10); }

QFont CommentLayout::bodyFont() const
{
    QFont font = Fonts::ui(13);
    // The body font is sized in pixels from _fontSize, rounded and never below 1; for example,
    // 15.6 gives 16 px.
    font.setPixelSize(std::max(1, int(std::lround(_fontSize))));
    return font;
}

QString CommentLayout::headerText() const
{
    // The name is isolated (U+2068 … U+2069): a right-to-left name would
    // otherwise carry the number and time along and reorder the whole line.
    QString text = QStringLiteral("No.") + QString::number(_comment.no) + QStringLiteral("  \u2068") + _comment.name
        + QStringLiteral("\u2069  ") + _comment.postedAt;
    if (_comment.isLocal)
        text += QStringLiteral(" （ローカル）");
    return text;
}

// A full-width plus (U+FF0B) and a minus sign (U+2212) come before the counts.
QString CommentLayout::plusText() const { return QStringLiteral("\uFF0B%1").arg(_comment.plus); }
QString CommentLayout::minusText() const { return QStringLiteral("\u2212%1").arg(_comment.minus); }
QString CommentLayout::repliesText() const
{
    return QStringLiteral("返信 %1件").arg(_comment.reverseAnchors.size());
}

void CommentLayout::_rebuildBody()
{
    // Link spans are found on the unmodified body, and their start offsets index the layout text
    // directly.
    _spans = linkSpans(_comment.body);
    // QTextLayout breaks lines only at U+2028; one character for one keeps
    // the span offsets valid.
    QString text = _comment.body;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    _body = std::make_unique<QTextLayout>(text, bodyFont());
    _body->setTextOption(wrapping());
    QList<QTextLayout::FormatRange> formats;
    for (const auto &span : std::as_const(_spans)) {
        if (!span.isLink)
            continue;
        QTextLayout::FormatRange range;
        range.start = span.start;
        range.length = int(span.text.size());
        range.format.setFontUnderline(true);
        range.format.setProperty(QTextFormat::UserProperty, true); // the painter gives links the blue
        formats.append(range);
    }
    // Only the formats are set here; lines are created later, by _layoutBody, at each width.
    _body->setFormats(formats);
    _bodyDirty = false;
}

void CommentLayout::layout(int width)
{
    // setComment, setCollapsedRule and setFontSize set _width to -1, so after any of them this
    // recomputes even at the same width.
    if (width == _width && !_bodyDirty)
        return;
    _compute(width, true);
}

int CommentLayout::heightForWidth(int width)
{
    // A dirty body makes every cached height stale.
    if (_bodyDirty)
        _heights.clear();
    // A cached width returns at once and leaves the current geometry as it is.
    if (const auto it = _heights.constFind(width); it != _heights.constEnd())
        return *it;
    // A height is asked for just before the tile is given that width: keep
    // the geometry so the resize that follows finds it ready.
    _compute(width, true);
    return _height;
}

double CommentLayout::_layoutBody(double top, double textWidth)
{
    _bodyOrigin = QPointF(paddingX, top);
    _links.clear();
    // An empty body takes no height, and _compute then adds no gap for it.
    if (_comment.body.isEmpty())
        return 0;
    _body->beginLayout();
    double y = 0;
    // Line positions start at 0 relative to _bodyOrigin; the link rectangles below add the origin
    // back.
    for (;;) {
        QTextLine line = _body->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    _body->endLayout();
    for (const auto &span : std::as_const(_spans)) {
        if (!span.isLink)
            continue;
        const int s = span.start;
        const int e = s + int(span.text.size());
        // A link that wraps gets one rectangle on each line it touches, each clipped to that
        // line's characters.
        for (int i = 0; i < _body->lineCount(); ++i) {
            const QTextLine line = _body->lineAt(i);
            const int ls = line.textStart();
            const int le = ls + line.textLength();
            if (e <= ls || s >= le)
                continue;
            // For example, a link over characters 10..30 on lines covering 10..20 and 20..30 gives
            // x from position 10 to 20 on the first line and from 20 to 30 on the second.
            const double x1 = line.cursorToX(std::max(s, ls));
            const double x2 = line.cursorToX(std::min(e, le));
            _links.append({span.text, QRectF(_bodyOrigin.x() + x1, top + line.y(), x2 - x1, line.height())});
        }
    }
    return y;
}

CommentLayout::PreviewCard CommentLayout::previewCard(const CommentUrl &url, QPointF topLeft, double width)
{
    const double left = topLeft.x();
    const double top = topLeft.y();
    PreviewCard card;
    card.url = url.url;
    // No thumbnail URL gives an empty string, and so no image column.
    card.thumbnail = url.thumbnail.value_or(QString());
    double textLeft = left + previewPadding;
    if (!card.thumbnail.isEmpty()) {
        card.thumbRect = QRectF(left, top, previewThumbSize, previewThumbSize);
        textLeft = left + previewThumbSize + previewPadding;
    }
    // The text column stays at least 10 wide even on a narrow card.
    const double textWidth = std::max(10.0, left + width - previewPadding - textLeft);
    // A URL without a title shows the URL itself as its title.
    card.titleLines = elidedLines(url.title.isEmpty() ? url.url : url.title, previewTitleFont(), textWidth, 2);
    if (url.description && !url.description->isEmpty())
        card.descriptionLines = elidedLines(*url.description, previewDescriptionFont(), textWidth, 2);
    card.addressLine = QFontMetricsF(previewAddressFont()).elidedText(url.url, Qt::ElideRight, textWidth);
    // Text height is the title lines (at most two), the description lines, 4 points of space and
    // the address line.
    const double textHeight = card.titleLines.size() * QFontMetricsF(previewTitleFont()).lineSpacing()
        + card.descriptionLines.size() * QFontMetricsF(previewDescriptionFont()).lineSpacing()
        + 4 + QFontMetricsF(previewAddressFont()).lineSpacing();
    double height = textHeight + 2 * previewPadding;
    // With a thumbnail, the card is at least previewThumbSize tall.
    if (!card.thumbnail.isEmpty())
        height = std::max<double>(height, previewThumbSize);
    card.rect = QRectF(left, top, width, height);
    // The text block is centred vertically, so short text beside a taller thumbnail sits in the
    // middle of the card.
    card.textOrigin = QPointF(textLeft, top + (height - textHeight) / 2);
    return card;
}

void CommentLayout::_compute(int width, bool keep)
{
    Q_UNUSED(keep);
    if (_bodyDirty)
        _rebuildBody();
    _width = width;
    // The inner width never goes below 20; a width of 30 minus 32 of padding still gives 20.
    const double inner = std::max(20, width - 2 * paddingX);
    double y = paddingY;

    const QFontMetricsF header(headerFont());
    // The header is its text's advance plus 2, capped at the inner width. The status icon follows
    // 4 after it, centred on the header line.
    const double headerWidth = std::min(inner, std::ceil(header.horizontalAdvance(headerText())) + 2);
    _headerRect = QRectF(paddingX, y, headerWidth, header.height());
    _statusIconRect = QRectF(paddingX + headerWidth + 4, y + (header.height() - statusIconSize) / 2,
                             statusIconSize, statusIconSize);
    if (isCollapsed()) {
        // One line: nothing else is laid out, so nothing else can be hit.
        _headerRect.setWidth(inner);
        _statusIconRect = QRectF();
        _chips.clear();
        _links.clear();
        _previews.clear();
        _thumbRect = _voteBarRect = _plusRect = _minusRect = _repliesRect = QRectF();
        _voteBar = VoteBarGeometry();
        // Collapsed height is padding, one header line and padding, cached for this width like the
        // full form.
        _height = int(std::ceil(y + header.height() + paddingY));
        _heights.insert(width, _height);
        return;
    }
    y += header.height() + gap;

    // Chips take the line below the header; without anchors, the body starts right there.
    _chips = layoutChips(_comment.anchors, _anchorExists, QPointF(paddingX, y), inner);
    if (!_chips.isEmpty())
        y = _chips.last().rect.bottom() + gap;

    const double bodyHeight = _layoutBody(y, inner);
    // The gap after the body is added only when there is a body.
    y += bodyHeight + (bodyHeight > 0 ? gap : 0);

    _previews.clear();
    for (const auto &url : std::as_const(_comment.urls)) {
        // A URL with an empty address gets no card.
        if (url.url.isEmpty())
            continue;
        _previews.append(previewCard(url, QPointF(paddingX, y), inner));
        y += _previews.last().rect.height() + previewGap;
    }
    if (!_previews.isEmpty())
        y += gap - previewGap;

    _thumbRect = QRectF();
    if (_comment.imageUrl) {
        // Until the thumbnail's width is known, the box is a thumbnailHeight square.
        _thumbRect = QRectF(paddingX, y, _thumbWidth > 0 ? _thumbWidth : thumbnailHeight, thumbnailHeight);
        y += thumbnailHeight + gap;
    }

    _voteBar = voteBarGeometry(_comment.plus, _comment.minus);
    _voteBarRect = QRectF();
    if (_voteBar.visible) {
        // The bar appears only where voteBarGeometry says it is visible, and never wider than the
        // inner width.
        _voteBarRect = QRectF(paddingX, y, std::min(_voteBar.width, inner), VoteBarGeometry::height);
        y += VoteBarGeometry::height + gap;
    }

    const QFontMetricsF votes(voteFont());
    // Each vote button is its text's advance plus 16; the minus button sits 4 after the plus.
    _plusRect = QRectF(paddingX, y, votes.horizontalAdvance(plusText()) + 16, buttonHeight);
    _minusRect = QRectF(_plusRect.right() + 4, y, votes.horizontalAdvance(minusText()) + 16, buttonHeight);
    _repliesRect = QRectF();
    if (!_comment.reverseAnchors.isEmpty()) {
        // The pill is right-aligned on the button row, inset 2 above and below. Its width adds 10,
        // the icon, 4, the text, 2, the chevron and 10, the same steps comment_paint::bottomRow
        // draws with.
        const double w = 10 + repliesIconSize + 4 + QFontMetricsF(repliesFont()).horizontalAdvance(repliesText())
            + 2 + chevronSize + 10;
        _repliesRect = QRectF(paddingX + inner - w, y + 2, w, buttonHeight - 4);
    }
    y += buttonHeight + paddingY;
    _height = int(std::ceil(y));
    // The cache is cleared once it holds more than 8 widths, and then this width is added.
    if (_heights.size() > 8)
        _heights.clear();
    _heights.insert(width, _height);
}

QList<CommentLayout::Chip> CommentLayout::layoutChips(const QList<qint64> &anchors, const std::function<bool(qint64)> &exists,
                                                      QPointF topLeft, double width)
{
    QList<Chip> chips;
    if (anchors.isEmpty())
        return chips;
    // The same font as chipFont().
    const QFontMetricsF metrics(Fonts::ui(12, QFont::Medium));
    const double chipHeight = metrics.height() + 4;
    const double right = topLeft.x() + width;
    double y = topLeft.y();
    // Chips fill each line left to right, then the line is pushed against the right edge.
    QList<QList<Chip>> lines(1);
    double lineWidth = 0;
    for (qint64 no : anchors) {
        // A chip is its ">>N" text's advance plus 12.
        const double w = metrics.horizontalAdvance(QStringLiteral(">>%1").arg(no)) + 12;
        // A chip starts a new line when it doesn't fit after the chips already on the line. A chip
        // wider than the whole width still goes on a line of its own.
        if (!lines.last().isEmpty() && lineWidth + chipGap + w > width) {
            lines.append(QList<Chip>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : chipGap) + w;
        lines.last().append(Chip{no, QRectF(0, 0, w, chipHeight), exists && exists(no)});
    }
    for (auto &line : lines) {
        // Each line is placed backwards from the right edge, so its last chip touches the edge.
        double x = right;
        for (qsizetype i = line.size() - 1; i >= 0; --i) {
            x -= line[i].rect.width();
            line[i].rect.moveTo(x, y);
            x -= chipGap;
        }
        chips += line;
        // Lines are chipGap apart vertically; callers find where the row ends from the last chip's
        // bottom.
        y += chipHeight + chipGap;
    }
    return chips;
}

int CommentLayout::bodyPositionAt(QPointF point) const
{
    const int count = _body ? _body->lineCount() : 0;
    // A collapsed comment, an empty body or a body not yet laid out gives position 0.
    if (isCollapsed() || count == 0)
        return 0;
    const QPointF p = point - _bodyOrigin;
    if (p.y() < 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = _body->lineAt(i);
        // The first line whose bottom is below the point is chosen; xToCursor then picks the
        // character position nearest in x.
        if (p.y() < line.y() + line.height())
            return line.xToCursor(p.x());
    }
    // Below the last line, the body's end. The line separators replace newlines one for one, so
    // the length is the same.
    return int(_comment.body.size());
}

CommentLayout::Hit CommentLayout::hitAt(QPointF p) const
{
    // A collapsed tile is hit at any point, even outside its rectangles.
    if (isCollapsed())
        return {HitKind::Collapsed, 0};
    // Checked in order: chips, links, previews, thumbnail, votes, replies; the first rectangle
    // containing the point wins. Empty rectangles contain no point, so absent parts are never hit.
    for (int i = 0; i < _chips.size(); ++i)
        if (_chips[i].rect.contains(p))
            return {HitKind::Chip, i};
    for (int i = 0; i < _links.size(); ++i)
        if (_links[i].rect.contains(p))
            return {HitKind::Link, i};
    for (int i = 0; i < _previews.size(); ++i)
        if (_previews[i].rect.contains(p))
            return {HitKind::Preview, i};
    if (_thumbRect.contains(p))
        return {HitKind::Thumbnail, 0};
    if (_plusRect.contains(p))
        return {HitKind::PlusVote, 0};
    if (_minusRect.contains(p))
        return {HitKind::MinusVote, 0};
    if (_repliesRect.contains(p))
        return {HitKind::Replies, 0};
    // Nothing hit gives kind None and index -1.
    return {};
}
