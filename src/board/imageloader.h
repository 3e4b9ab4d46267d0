#pragma once
// Network images for thumbnails and previews: fetched through a disk cache
// (QStandardPaths::CacheLocation/images), sent with a Referer header when
// given, decoded at the width they are shown at and kept decoded in memory.
// Only http and https addresses are loaded; anything else answers a null
// image without touching the network.
#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkDiskCache;

class ImageLoader : public QObject {
    Q_OBJECT
public:
    // cacheDirectory: where the disk cache lives; empty means
    // <CacheLocation>/images.
    explicit ImageLoader(const QString &cacheDirectory = QString(), QObject *parent = nullptr);
    ~ImageLoader() override;

    // The process-wide loader (created on first use, owned by the application).
    static ImageLoader &shared();


    // The image scaled to `width` pixels wide (aspect kept; 0 keeps the
    // original size). A null image when the address is refused, the request
    // fails or the body is no image. Never raises.
    QCoro::Task<QImage> load(QString url, int width, QString referer = QString()); // by value: the caller may not outlive the wait
    // The decoded image when it is in memory already.
    std::optional<QImage> cached(const QString &url, int width) const;

    void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }
    QString cacheDirectory() const;
    void clearMemory();

    // Bodies larger than http::limits().image are stopped at the limit and
    // neither decoded nor kept in the disk cache. Qt's image allocation limit
    // stays in force for what is decoded.

private:
    static QString _key(const QString &url, int width);

    QNetworkAccessManager *_network;
    QNetworkDiskCache *_diskCache;
    QCache<QString, QImage> _memory;
    std::chrono::milliseconds _timeout{30000};
};
