#pragma once
// The link preview cards the board attaches to a comment, in a column: an
// optional 80-point thumbnail, the title (or the address) in blue bold, the
// description and the address. A tap on a card opens its address in the
// browser, only when it is an http or https address.
#include "core/records.h"
#include "ui/reading/commentlayout.h"

#include <QHash>
#include <QImage>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

class UrlPreviewList : public QWidget {
    Q_OBJECT
public:
    explicit UrlPreviewList(const QList<CommentUrl> &urls, QWidget *parent = nullptr);
    // Entries as maps with "url", "title", "description" and "thumbnail";
    // anything else counts as an entry with an empty address (not drawn).
    static QList<CommentUrl> fromVariants(const QVariantList &entries);

    std::function<void(const QUrl &url)> onOpenLink; // default: the browser

    const QList<CommentLayout::PreviewCard> &cards() const { return _cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

    // Paints one card; `thumbnail` may be null (not loaded or failed). The
    // card takes the appearance of the surface's palette (the reading colours).
    static void paintCard(QPainter &painter, const CommentLayout::PreviewCard &card, const QImage &thumbnail,
                          const QPalette &surface);
    static constexpr int margin = 4; // above and below the column

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<CommentLayout::PreviewCard> _layout(int width) const;

    QList<CommentUrl> _urls;
    QList<CommentLayout::PreviewCard> _cards;
    QHash<QString, QImage> _images;
    bool _requested = false;
};
