/*
 * Turns an image path into the same picture bytes every time. render checks the path against the
 * accepted forms, sends a topic thumbnail to its opening comment's picture, and takes a 64-bit
 * seed from the SHA-1 of the name. draw paints a gradient and a few shapes, taking every choice
 * from a generator seeded with that value. encode then writes JPEG or PNG into memory and reports
 * the content type. Only the scaling and the format differ between a picture and its thumbnail.
 */
#include "boardimages.h"

#include "phrases.h"

#include <QBuffer>
#include <QtEndian>
#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

namespace boardimages {

namespace {

// Every colour, count and position is drawn from rng in a fixed order, so adding or reordering a
// range call changes everything drawn after it.
QImage draw(quint64 seed, int width, int height)
{
    phrases::Rng rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor::fromHsv(rng.range(0, 359), rng.range(40, 120), rng.range(180, 255)));
    g.setColorAt(1, QColor::fromHsv(rng.range(0, 359), rng.range(60, 160), rng.range(120, 230)));
    p.fillRect(image.rect(), g);
    const int shapes = rng.range(3, 8);
    for (int i = 0; i < shapes; ++i) {
        QColor c = QColor::fromHsv(rng.range(0, 359), rng.range(80, 255), rng.range(120, 255));
        c.setAlpha(rng.range(90, 220));
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        const int w = rng.range(width / 8, width / 2);
        const int h = rng.range(height / 8, height / 2);
        // A shape may start up to half its own size beyond the left or top edge and reach as far
        // past the right or bottom edge, so shapes can be clipped on any side.
        const QRect r(rng.range(-w / 2, width - w / 2), rng.range(-h / 2, height - h / 2), w, h);
        if (rng.chance(0.5))
            p.drawEllipse(r);
        else
            p.drawRoundedRect(r, 8, 8);
    }
    return image;
}

QByteArray encode(const QImage &image, bool png, QByteArray *contentType)
{
    // JPEG needs the image-format plugin; PNG is built in and serves as the fallback.
    const bool jpeg = !png && QImageWriter::supportedImageFormats().contains("jpeg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 85 : -1);
    *contentType = jpeg ? QByteArrayLiteral("image/jpeg") : QByteArrayLiteral("image/png");
    return bytes;
}

} // namespace

QByteArray render(const QString &path, QByteArray *contentType)
{
    static const QRegularExpression form(
        QStringLiteral("^(c/\\d+/\\d+|t/\\d+|link/\\d+_\\d+)(_s)?\\.(jpg|png)$"));
    const auto m = form.match(path);
    if (!m.hasMatch())
        return {};
    // A topic's thumbnail shows the picture of its opening comment, as on the board.
    QString name = m.captured(1);
    if (name.startsWith(QLatin1String("t/")))
        name = QStringLiteral("c/%1/1").arg(name.mid(2));
    const QByteArray key = name.toUtf8();
    // The first eight bytes of the digest, read big-endian, form the seed, which also sets the
    // orientation: seed % 3 == 0 gives a 600x800 portrait, otherwise 800x600.
    const quint64 seed = qFromBigEndian<quint64>(QCryptographicHash::hash(key, QCryptographicHash::Sha1).constData());
    const bool thumb = m.capturedLength(2) > 0;
    const bool portrait = seed % 3 == 0;
    const int w = portrait ? 600 : 800;
    const int h = portrait ? 800 : 600;
    QImage image = draw(seed, w, h);
    // The check uses the captured name, not the rewritten one, so topic and link pictures are also
    // scaled to a quarter (800x600 becomes 200x150), just like any "_s" thumbnail.
    if (thumb || !m.captured(1).startsWith(QLatin1String("c/")))
        image = image.scaled(w / 4, h / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return encode(image, m.captured(3) == QLatin1String("png"), contentType);
}

} // namespace boardimages
