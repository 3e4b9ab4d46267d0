/*
 * Lays out a comment's link previews as a column of cards, fetches their thumbnails and opens a
 * card's address on click. The constructor only stores the entries; resizeEvent lays them out at
 * the current width into _cards, which paint and click handling both read, while heightForWidth
 * runs the same layout to report the height. The first show starts one thumbnail load per usable
 * entry, and each finished image lands in _images under its thumbnail address and triggers a
 * repaint.
 */
#include "ui/reading/urlpreview.h"

#include "board/imageloader.h"
#include "logic/linkspans.h"
#include "ui/kit/browser.h"
#include "ui/kit/colors.h"
#include "ui/kit/readingcolors.h"
#include "core/weburl.h"

#include <QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// Vertical space between two stacked cards.
constexpr int cardGap = 6;

QCoro::Task<> loadThumb(QPointer<UrlPreviewList> list, QString url, std::function<void(const QImage &)> done)
{
    const QImage image = co_await ImageLoader::shared().load(url, CommentLayout::previewThumbSize * 2);
    // The QPointer turns null if the list is destroyed while the load is pending, so `done`, which
    // captures the raw widget, is then never called.
    if (list)
        done(image);
}

} // namespace

UrlPreviewList::UrlPreviewList(const QList<CommentUrl> &urls, QWidget *parent) : QWidget(parent), _urls(urls)
{
    // Fixed vertical policy plus height-for-width makes layouts ask heightForWidth for the height
    // instead of stretching the column.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

QList<CommentUrl> UrlPreviewList::fromVariants(const QVariantList &entries)
{
    QList<CommentUrl> urls;
    for (const auto &entry : entries) {
        CommentUrl url;
        // A non-map entry still appends a default CommentUrl, whose empty address makes _layout
        // and showEvent skip it.
        if (entry.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = entry.toMap();
            // A missing key and a non-string value both give nullopt, so url and title fall back
            // to an empty string while description and thumbnail stay absent.
            const auto text = [&](const char *key) -> std::optional<QString> {
                const QVariant v = map.value(QString::fromLatin1(key));
                if (v.typeId() != QMetaType::QString)
                    return std::nullopt;
                return v.toString();
            };
            url.url = text("url").value_or(QString());
            url.title = text("title").value_or(QString());
            url.description = text("description");
            url.thumbnail = text("thumbnail");
        }
        urls.append(url);
    }
    return urls;
}

QList<CommentLayout::PreviewCard> UrlPreviewList::_layout(int width) const
{
    QList<CommentLayout::PreviewCard> cards;
    // Cards stack from the top margin, each cardGap below the last: cards 60 and 40 high sit at y
    // 4 and 70, the last bottom is 110, and heightForWidth gives 114.
    double y = margin;
    for (const auto &url : _urls) {
        if (url.url.isEmpty())
            continue;
        cards.append(CommentLayout::previewCard(url, QPointF(0, y), width));
        y += cards.last().rect.height() + cardGap;
    }
    return cards;
}

int UrlPreviewList::heightForWidth(int width) const
{
    const auto cards = _layout(width);
    // No drawable card gives height 0, without the margins, so the widget takes no room.
    if (cards.isEmpty())
        return 0;
    return int(std::ceil(cards.last().rect.bottom())) + margin;
}

void UrlPreviewList::resizeEvent(QResizeEvent *)
{
    // _cards is recomputed only here; paintEvent and mouseReleaseEvent use this cached layout.
    _cards = _layout(width());
}

void UrlPreviewList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Thumbnails are requested on the first show only, not again when the widget is hidden and
    // shown.
    if (_requested)
        return;
    _requested = true;
    for (const auto &url : std::as_const(_urls)) {
        const QString thumb = url.thumbnail.value_or(QString());
        if (url.url.isEmpty() || thumb.isEmpty() || !isWebUrl(thumb))
            continue;
        // Images are keyed by thumbnail address, and paintEvent looks them up by card.thumbnail,
        // so cards sharing one address show the same image.
        loadThumb(QPointer<UrlPreviewList>(this), thumb, [this, thumb](const QImage &image) {
            _images.insert(thumb, image);
            update();
        });
    }
}

void UrlPreviewList::paintCard(QPainter &p, const CommentLayout::PreviewCard &card, const QImage &image,
                               const QPalette &surface)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(readingcolors::on(surface, SystemColor::Grey4), 1));
    p.setBrush(readingcolors::on(surface, SystemColor::Grey6));
    // Insetting by half a pixel puts the 1-pixel border on pixel centres inside the card
    // rectangle.
    p.drawRoundedRect(card.rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (!card.thumbRect.isEmpty() && !image.isNull()) {
        p.save();
        QPainterPath clip;
        // Winding fill makes the added rectangle over the right half join the rounded one, so only
        // the left corners stay rounded.
        clip.setFillRule(Qt::WindingFill);
        clip.addRoundedRect(card.thumbRect, 8, 8);
        clip.addRect(card.thumbRect.adjusted(card.thumbRect.width() / 2, 0, 0, 0)); // square right side
        p.setClipPath(clip.simplified());
        // The image is scaled to cover the thumbnail box and centred, with the overflow clipped: a
        // 200×100 image in an 80×80 box becomes 160×80, losing 40 on each side.
        const QSizeF scaled = QSizeF(image.size()).scaled(card.thumbRect.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(card.thumbRect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
        p.restore();
    }
    // `y` is shared by every drawLines call, so title, description and address follow one another;
    // each line's baseline is `y` plus the ascent.
    double y = card.textOrigin.y();
    const auto drawLines = [&](const QStringList &lines, const QFont &font, const QColor &color) {
        p.setFont(font);
        p.setPen(color);
        const QFontMetricsF m(font);
        for (const auto &line : lines) {
            p.drawText(QPointF(card.textOrigin.x(), y + m.ascent()), line);
            y += m.lineSpacing();
        }
    };
    drawLines(card.titleLines, CommentLayout::previewTitleFont(), readingcolors::on(surface, SystemColor::Blue));
    drawLines(card.descriptionLines, CommentLayout::previewDescriptionFont(), readingcolors::on(surface, SystemColor::SecondaryLabel));
    y += 4;
    drawLines({card.addressLine}, CommentLayout::previewAddressFont(), readingcolors::on(surface, SystemColor::TertiaryLabel));
    p.restore();
}

void UrlPreviewList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A card without a loaded image gets a null QImage, and paintCard then draws no thumbnail.
    for (const auto &card : std::as_const(_cards))
        paintCard(p, card, _images.value(card.thumbnail), palette());
}

void UrlPreviewList::mouseReleaseEvent(QMouseEvent *event)
{
    for (const auto &card : std::as_const(_cards)) {
        if (!card.rect.contains(event->position()))
            continue;
        const QUrl url = webUrl(card.url);
        // A card under the pointer that is not a web address ends the search, so no other card is
        // tried.
        if (!url.isValid())
            return; // not a web address: ignored
        if (onOpenLink)
            onOpenLink(url);
        else
            browser::open(this, url);
        return;
    }
}
