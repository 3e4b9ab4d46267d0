// A comment tile's geometry for hostile board text: huge lines, anchors in
// anchors, bidi controls, combining marks, emoji, NULs.
#include "targets.h"

#include "ui/reading/commentlayout.h"

#include <QGuiApplication>
#include <QList>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace fuzz {

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_commentlayout";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Fields of the input, split at 0xFF (a byte no UTF-8 text holds).
QList<QString> fields(const uint8_t *data, size_t size)
{
    QList<QString> out;
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &part : raw.split('\xff'))
        out.append(QString::fromUtf8(part));
    return out;
}

} // namespace

// Bytes 0-2: width, font size and switches (collapsed, a thumbnail, anchors
// and replies, a link card); the rest: body, name, posting time, card title,
// card description, card address, separated by 0xFF.
int commentLayout(const uint8_t *data, size_t size)
{
    ensureGuiApplication();
    if (size < 3)
        return 0;
    const int width = 1 + int(data[0]) * 8;          // 1 to 2041 pixels
    const double fontSize = 6 + double(data[1] % 40); // 6 to 45 points
    const uint8_t switches = data[2];
    const QList<QString> f = fields(data + 3, size - 3);

    Comment comment;
    comment.no = (switches & 0x40) ? std::numeric_limits<qint64>::max() : 12;
    comment.body = f.value(0);
    comment.name = f.value(1);
    comment.postedAt = f.value(2);
    comment.plus = int(data[0]) * 1000003;
    comment.minus = int(data[1]) * 7919;
    if (switches & 0x02)
        comment.imageUrl = QStringLiteral("https://img.example/t.jpg");
    if (switches & 0x04) {
        for (qint64 n : {qint64(1), qint64(12), qint64(3000000000), std::numeric_limits<qint64>::max()})
            comment.anchors.append(n);
        for (int n = 0; n < int(data[1]) * 4; ++n)
            comment.reverseAnchors.append(13 + n);
    }
    if (switches & 0x08) {
        CommentUrl url;
        url.url = f.value(5);
        url.title = f.value(3);
        url.description = f.value(4);
        if (switches & 0x10)
            url.thumbnail = QStringLiteral("https://img.example/p.jpg");
        comment.urls = {url, url};
    }

    CommentLayout layout;
    layout.setComment(comment);
    layout.setFontSize(fontSize);
    layout.setAnchorExists([](int n) { return n % 2 == 0; });
    if (switches & 0x01)
        layout.setCollapsedRule(f.value(1));
    if (switches & 0x20)
        layout.setThumbnailWidth(double(data[1]) * 3);

    layout.layout(width);
    const int height = layout.height();
    require(layout.width() == width);
    require(height > 0);
    // The height asked for ahead is the height laid out.
    require(layout.heightForWidth(width) == height);
    require(finite(layout.headerRect()));
    for (const CommentLayout::Chip &chip : layout.chips())
        require(finite(chip.rect) && chip.rect.top() >= -0.5 && chip.rect.bottom() <= height + 0.5);
    for (const CommentLayout::LinkArea &link : layout.links())
        require(finite(link.rect) && link.rect.top() >= -0.5 && link.rect.bottom() <= height + 0.5);
    for (const CommentLayout::PreviewCard &card : layout.previews()) {
        require(finite(card.rect) && card.rect.bottom() <= height + 0.5);
        require(card.titleLines.size() <= 2);
    }

    // Hit tests and the text position under the pointer answer for any point.
    const int length = layout.bodyLayout().text().size();
    for (const QPointF at : {QPointF(0, 0), QPointF(width / 2.0, height / 2.0), QPointF(width, height),
                             QPointF(-50, -50), QPointF(width + 50.0, height + 50.0)}) {
        const CommentLayout::Hit hit = layout.hitAt(at);
        require(hit.index >= -1);
        const int position = layout.bodyPositionAt(at);
        require(position >= 0 && position <= length);
    }

    // The texts a card shows keep to their line budget at any width.
    for (const int maxLines : {1, 2, 3})
        require(elidedLines(comment.body, layout.bodyFont(), width, maxLines).size() <= maxLines);
    return 0;
}

} // namespace fuzz
