#include "board/imageloader.h"

#include "board/http.h"
#include "core/weburl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

Q_LOGGING_CATEGORY(lumieImages, "lumie.images")

namespace {
struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Whether an image body reaches its format's own end. An answer without a
// Content-Length (chunked, or ended by the close) that broke off reads as
// complete to the transport, and decoders show what came, grey below.
// Formats without an end mark are taken as they are.
bool reachesItsEnd(const QByteArray &body)
{
    if (body.startsWith("\xFF\xD8\xFF")) { // JPEG: the end-of-image marker, maybe padded after
        qsizetype end = body.size();
        while (end > 0 && (body[end - 1] == '\0' || body[end - 1] == '\n' || body[end - 1] == '\r' || body[end - 1] == ' '))
            --end;
        return end >= 4 && body[end - 2] == '\xFF' && body[end - 1] == '\xD9';
    }
    if (body.startsWith("\x89PNG\r\n\x1A\n")) // PNG: the IEND chunk and its checksum last
        return body.size() >= 20 && body.mid(body.size() - 8, 4) == "IEND";
    if (body.startsWith("GIF8")) // GIF: the trailer byte
        return body.endsWith(';');
    if (body.startsWith("RIFF") && body.mid(8, 4) == "WEBP" && body.size() >= 12) { // the RIFF size
        const quint32 size = quint32(uchar(body[4])) | quint32(uchar(body[5])) << 8 | quint32(uchar(body[6])) << 16
                             | quint32(uchar(body[7])) << 24;
        return qint64(size) + 8 <= body.size();
    }
    return true;
}
} // namespace

ImageLoader::ImageLoader(const QString &cacheDirectory, QObject *parent)
    : QObject(parent), _network(http::newNetworkManager(this)), _diskCache(new QNetworkDiskCache(this))
{
    const QString dir = cacheDirectory.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images")
                            : cacheDirectory;
    _diskCache->setCacheDirectory(dir);
    _diskCache->setMaximumCacheSize(200LL * 1024 * 1024);
    _network->setCache(_diskCache);
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Decoded thumbnails are small; cost is counted in kilobytes.
    _memory.setMaxCost(64 * 1024);
}

ImageLoader::~ImageLoader() = default;

ImageLoader &ImageLoader::shared()
{
    static QPointer<ImageLoader> instance;
    if (!instance)
        instance = new ImageLoader(QString(), QCoreApplication::instance());
    return *instance;
}

QString ImageLoader::_key(const QString &url, int width)
{
    return QString::number(width) + QLatin1Char(' ') + url;
}

QString ImageLoader::cacheDirectory() const
{
    return _diskCache->cacheDirectory();
}

void ImageLoader::clearMemory()
{
    _memory.clear();
}

std::optional<QImage> ImageLoader::cached(const QString &url, int width) const
{
    if (const QImage *image = _memory.object(_key(url, width)))
        return *image;
    return std::nullopt;
}

QCoro::Task<QImage> ImageLoader::load(QString url, int width, QString referer)
{
    if (!isWebUrl(url))
        co_return QImage();
    if (auto hit = cached(url, width))
        co_return *hit;

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(int(_timeout.count()));
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer.toUtf8());

    QPointer<ImageLoader> self(this);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(_network->get(request));
    QNetworkReply *r = reply.get();
    // Stopped as soon as it is known to be too large: an aborted reply is not
    // written to the disk cache. The abort runs from a later event so that it
    // does not resume this coroutine inside the signal.
    const qint64 cap = http::limits().image;
    bool tooLarge = false;
    QObject context;
    QObject::connect(r, &QNetworkReply::downloadProgress, &context, [r, cap, &tooLarge](qint64 received, qint64 total) {
        if (!tooLarge && (received > cap || total > cap)) {
            tooLarge = true;
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    co_await r;
    if (!self)
        co_return QImage();
    // A failed or undecodable answer must not stay in the disk cache, where
    // it would stand for the image until it expires.
    const QUrl address(url);
    const auto forget = [this, address] { _diskCache->remove(address); };
    if (tooLarge) {
        forget();
        qCDebug(lumieImages) << "🖼️ image too large:" << url;
        co_return QImage();
    }
    if (reply->error() != QNetworkReply::NoError || !reply->isOpen()) {
        forget();
        qCDebug(lumieImages) << "🖼️ image failed:" << url << reply->errorString();
        co_return QImage();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        forget();
        qCDebug(lumieImages) << "🖼️ image status" << status << url;
        co_return QImage();
    }
    const QByteArray body = reply->read(cap + 1);
    if (body.size() > cap) {
        forget();
        qCDebug(lumieImages) << "🖼️ image too large:" << url;
        co_return QImage();
    }

    // With a Content-Length the transport itself refuses a short body.
    if (!reply->header(QNetworkRequest::ContentLengthHeader).isValid() && !reachesItsEnd(body)) {
        forget();
        qCDebug(lumieImages) << "🖼️ image cut off:" << url << body.size() << "bytes";
        co_return QImage();
    }

    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (width > 0 && original.isValid() && original.width() > 0) {
        const int height = qMax(1, int(qint64(original.height()) * width / original.width()));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        forget();
        qCDebug(lumieImages) << "🖼️ image undecodable:" << url << reader.errorString();
        co_return QImage();
    }
    // Formats that cannot scale while decoding give the full size.
    if (width > 0 && image.width() != width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    _memory.insert(_key(url, width), new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}
