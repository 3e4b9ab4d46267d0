/*
 * Turns an icon role into an SVG resource, recolours it by replacing the "currentColor" text with
 * the requested colour's hex name, and paints it with QSvgRenderer. Icons::icon wraps this in a
 * QIconEngine that paints directly or hands out cached pixmaps; Icons::pixmap goes straight to the
 * pixmap cache. SVG sources stay per role in a static hash for the life of the process, and
 * rendered pixmaps sit in the global QPixmapCache, keyed by role, size, colour, mode and scale. An
 * invalid colour is resolved to the palette's text colour on each call, so a palette switch leads
 * to a new key.
 */
#include "ui/kit/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QPalette>
#include <QSvgRenderer>

static void initKitIconResources()
{
    // The resources live in a static library; without a reference the linker
    // would drop them.
    static const bool done = [] {
        Q_INIT_RESOURCE(kit_icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QString fileFor(IconRole role)
{
    // Back and ChevronLeft share one file; a value outside the enumerators falls back to "x".
    switch (role) {
    case IconRole::Search: return QStringLiteral("search");
    case IconRole::Close: return QStringLiteral("x");
    case IconRole::CircleClose: return QStringLiteral("circle-x");
    case IconRole::ClearFilled: return QStringLiteral("filled-circle-x");
    case IconRole::Plus: return QStringLiteral("plus");
    case IconRole::Tag: return QStringLiteral("tag");
    case IconRole::ChevronLeft: return QStringLiteral("chevron-left");
    case IconRole::ChevronRight: return QStringLiteral("chevron-right");
    case IconRole::ChevronUp: return QStringLiteral("chevron-up");
    case IconRole::ChevronDown: return QStringLiteral("chevron-down");
    case IconRole::Back: return QStringLiteral("chevron-left");
    case IconRole::Trash: return QStringLiteral("trash");
    case IconRole::Clock: return QStringLiteral("clock");
    case IconRole::Photo: return QStringLiteral("photo");
    case IconRole::Check: return QStringLiteral("check");
    case IconRole::CheckBadge: return QStringLiteral("filled-circle-check");
    case IconRole::Pencil: return QStringLiteral("pencil");
    case IconRole::Menu: return QStringLiteral("menu-2");
    case IconRole::More: return QStringLiteral("dots");
    case IconRole::List: return QStringLiteral("list");
    case IconRole::ThumbUp: return QStringLiteral("thumb-up");
    case IconRole::Sparkles: return QStringLiteral("sparkles");
    case IconRole::Flame: return QStringLiteral("flame");
    case IconRole::MapPin: return QStringLiteral("map-pin");
    case IconRole::Heart: return QStringLiteral("heart");
    case IconRole::HeartFilled: return QStringLiteral("filled-heart");
    case IconRole::PersonFilled: return QStringLiteral("filled-user");
    case IconRole::Reply: return QStringLiteral("arrow-back-up");
    case IconRole::ArrowUp: return QStringLiteral("arrow-up");
    case IconRole::ArrowDown: return QStringLiteral("arrow-down");
    case IconRole::Refresh: return QStringLiteral("refresh");
    case IconRole::Sliders: return QStringLiteral("adjustments-horizontal");
    case IconRole::Ban: return QStringLiteral("ban");
    case IconRole::AlertCircle: return QStringLiteral("alert-circle");
    case IconRole::Send: return QStringLiteral("send");
    case IconRole::Document: return QStringLiteral("file-text");
    case IconRole::Share: return QStringLiteral("share");
    case IconRole::Download: return QStringLiteral("download");
    case IconRole::Upload: return QStringLiteral("upload");
    case IconRole::Exit: return QStringLiteral("logout");
    case IconRole::Bell: return QStringLiteral("bell");
    case IconRole::BellFilled: return QStringLiteral("filled-bell");
    case IconRole::ExternalLink: return QStringLiteral("external-link");
    case IconRole::Settings: return QStringLiteral("settings");
    case IconRole::Copy: return QStringLiteral("copy");
    }
    return QStringLiteral("x");
}

// The SVG source with its "currentColor" placeholder, read once per role.
QByteArray sourceFor(IconRole role)
{
    // A missing or unreadable file is cached as an empty array, so it is not read again, and the
    // engine reports such an icon as null.
    static QHash<int, QByteArray> cache;
    const auto it = cache.constFind(int(role));
    if (it != cache.constEnd())
        return *it;
    initKitIconResources();
    QFile file(Icons::resourcePath(role));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    cache.insert(int(role), data);
    return data;
}

QByteArray tinted(const QByteArray &svg, const QColor &color)
{
    QByteArray out = svg;
    // The name is opaque "#rrggbb": the colour's alpha is dropped here and applied as opacity in
    // render.
    out.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return out;
}

void render(QPainter *painter, const QRect &rect, IconRole role, QColor color, QIcon::Mode mode)
{
    if (!color.isValid())
        color = QGuiApplication::palette().color(QPalette::Text);
    QSvgRenderer renderer(tinted(sourceFor(role), color));
    // An empty or malformed source draws nothing.
    if (!renderer.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Opacity carries the colour's alpha (the SVG gets an opaque name) and
    // greys a disabled icon.
    qreal opacity = color.alphaF();
    if (mode == QIcon::Disabled)
        opacity *= 0.35;
    // Multiplies into the painter's existing opacity: a colour at alpha 0.6, disabled, paints at
    // 0.21.
    painter->setOpacity(painter->opacity() * opacity);
    renderer.render(painter, QRectF(rect));
    painter->restore();
}

// The icon drawn at one size: from the cache when it was drawn before, for
// rows and cards paint the same few icons over and over, and parsing and
// drawing an SVG each time is most of what they cost.
QPixmap cachedPixmap(IconRole role, const QSize &size, QColor color, QIcon::Mode mode, qreal scale)
{
    if (!color.isValid())
        color = QGuiApplication::palette().color(QPalette::Text);
    // The colour goes in as 8 hex digits of ARGB, so colours differing only in alpha get different
    // entries.
    const QString key = QStringLiteral("lumie-icon/%1/%2x%3/%4/%5/%6")
                            .arg(int(role))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(int(mode))
                            .arg(scale);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // A 16 by 16 request at scale 2 gives 32 by 32 device pixels with ratio 2, which is 16 logical
    // pixels.
    pm = QPixmap(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        render(&p, QRect(QPoint(0, 0), size), role, color, mode);
    }
    // The cache may evict the entry later; the next call then draws it again.
    QPixmapCache::insert(key, pm);
    return pm;
}

class TintedSvgEngine : public QIconEngine {
public:
    // An invalid colour is kept invalid, so each paint resolves the palette anew.
    TintedSvgEngine(IconRole role, QColor color) : _role(role), _color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        render(painter, rect, _role, _color, mode);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // A request with no scale draws at ratio 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return cachedPixmap(_role, size, _color, mode, scale);
    }

    // An SVG scales to any size, so the requested size is returned as it is.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new TintedSvgEngine(_role, _color); }
    QString key() const override { return QStringLiteral("lumie-tinted-svg"); }
    // Null when the resource could not be read.
    bool isNull() override { return sourceFor(_role).isEmpty(); }

private:
    IconRole _role;
    QColor _color;
};

} // namespace

QString Icons::resourcePath(IconRole role)
{
    return QStringLiteral(":/kit/icons/") + fileFor(role) + QStringLiteral(".svg");
}

QIcon Icons::icon(IconRole role, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedSvgEngine(role, color));
}

QPixmap Icons::pixmap(IconRole role, int size, const QColor &color, qreal devicePixelRatio)
{
    // Always square and in the Normal mode.
    return cachedPixmap(role, QSize(size, size), color, QIcon::Normal, devicePixelRatio);
}
