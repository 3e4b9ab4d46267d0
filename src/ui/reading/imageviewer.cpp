/*
 * Shows one image on a black page that the user zooms and pans. The constructor starts an
 * asynchronous load for web URLs and marks any other URL failed at once; setImage takes the result
 * and resets zoom and pan. Zoom and pan are kept relative to the image fitted and centred in the
 * widget, and every change to them or to the size goes through _clampPan. Closing, by the button
 * or Escape, emits closeRequested and then removes the page from its navigation stack if it is in
 * one.
 */
#include "ui/reading/imageviewer.h"

#include "board/imageloader.h"
#include "logic/windowgeometry.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigationstack.h"
#include "core/weburl.h"

#include <QCoroTask>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The QPointer lets a page closed before the load finishes be skipped; setImage treats a null
// result as a failure.
QCoro::Task<> loadImage(QPointer<ImageViewerPage> page, QString url)
{
    const QImage image = co_await ImageLoader::shared().load(url, 0);
    if (page)
        page->setImage(image);
}

} // namespace

ImageViewerPage::ImageViewerPage(const QString &url, QWidget *parent) : QWidget(parent), _url(url)
{
    // paintEvent fills the whole rect with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus); // takes the keys when shown: Escape closes it
    _closeButton = new QToolButton(this);
    _closeButton->setObjectName(QStringLiteral("close"));
    _closeButton->setAutoRaise(true);
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setIconSize(QSize(24, 24));
    _closeButton->setIcon(Icons::icon(IconRole::Close, Qt::white));
    _closeButton->setToolTip(QStringLiteral("閉じる"));
    _closeButton->setAccessibleName(QStringLiteral("画像を閉じる"));
    connect(_closeButton, &QToolButton::clicked, this, [this] { _close(); });
    // A URL that is not a web URL never starts a load, so the failure icon shows from the first
    // paint.
    if (isWebUrl(url))
        loadImage(QPointer<ImageViewerPage>(this), url);
    else
        _failed = true;
}

void ImageViewerPage::setImage(const QImage &image)
{
    _image = image;
    _failed = image.isNull();
    // A new image starts fitted and centred; the zoom and pan of the previous image no longer
    // apply.
    _zoom = 1;
    _pan = {};
    update();
}

int ImageViewerPage::_topInset() const
{
    // Under the caption strip when the window draws its own.
    const double caption = captionHeightNotifier().value();
    // A caption height of zero or less adds no inset, so the bar starts at the top.
    return caption > 0 ? int(caption) : 0;
}

void ImageViewerPage::resizeEvent(QResizeEvent *)
{
    const int top = _topInset();
    // With a top inset of 30, the button's y is 30 + (44 - 36) / 2 = 34, centring it in the bar.
    _closeButton->setGeometry(width() - 8 - 36, top + (barHeight - 36) / 2, 36, 36);
    // A new size changes the fitted size, so the old pan may now exceed the allowed range.
    _clampPan();
}

QRectF ImageViewerPage::_imageRect() const
{
    if (_image.isNull())
        return {};
    // KeepAspectRatio gives the largest size that fits the widget: a 2000×1000 image in an 800×600
    // page fits at 800×400, and zoom 2 makes it 1600×800.
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    const QPointF centre = QRectF(rect()).center() + _pan;
    return QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void ImageViewerPage::_clampPan()
{
    if (_image.isNull())
        return;
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    // The centre may move from the widget's centre by at most half the overflow, so no edge comes
    // inside the widget. In the 1600×800 example this allows ±400 horizontally and ±100
    // vertically. A dimension smaller than the widget gives 0 and stays centred.
    const double maxX = std::max(0.0, (fitted.width() - width()) / 2);
    const double maxY = std::max(0.0, (fitted.height() - height()) / 2);
    _pan.setX(std::clamp(_pan.x(), -maxX, maxX));
    _pan.setY(std::clamp(_pan.y(), -maxY, maxY));
}

void ImageViewerPage::setZoom(double zoom, QPointF around)
{
    const double next = std::clamp(zoom, 1.0, maxZoom);
    // Keep the point under `around` where it is.
    const QPointF centre = QRectF(rect()).center() + _pan;
    // A point at offset d from the image centre moves to d·next/_zoom, so moving the centre by
    // d·(1 − next/_zoom) keeps it still. Zooming from 1 to 2 around a point 100 right of centre
    // moves the pan by −100.
    _pan += (around - centre) * (1 - next / _zoom);
    _zoom = next;
    // Near an edge, clamping can still shift the point under the cursor.
    _clampPan();
    update();
}

void ImageViewerPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!_image.isNull()) {
        p.drawImage(_imageRect(), _image);
    } else if (_failed) {
        const QPixmap icon = Icons::pixmap(IconRole::AlertCircle, 40, Qt::white, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 40) / 2.0, (height() - 40) / 2.0), icon);
    }
    // The translucent bar is painted last so it covers the image, down through the caption inset.
    p.fillRect(QRect(0, 0, width(), _topInset() + barHeight), QColor(0, 0, 0, 153));
}

void ImageViewerPage::wheelEvent(QWheelEvent *event)
{
    // A standard wheel notch reports 120, so each notch multiplies the zoom by 1.25 or divides it
    // by 1.25; smaller deltas give fractional steps.
    const double steps = event->angleDelta().y() / 120.0;
    setZoom(_zoom * std::pow(1.25, steps), event->position());
    event->accept();
}

bool ImageViewerPage::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The pinch value is an incremental scale change, so 0.1 grows the zoom by 10%.
            setZoom(_zoom * (1 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ImageViewerPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _dragging = true;
        _dragFrom = event->position();
    }
}

void ImageViewerPage::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return;
    // The pan follows the pointer by the distance since the previous move event.
    _pan += event->position() - _dragFrom;
    _dragFrom = event->position();
    _clampPan();
    update();
}

void ImageViewerPage::mouseReleaseEvent(QMouseEvent *) { _dragging = false; }

void ImageViewerPage::keyPressEvent(QKeyEvent *event)
{
    // A page like the others: Escape leaves it.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        _close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageViewerPage::_close()
{
    emit closeRequested();
    // A page that is not in a stack only emits the signal.
    if (auto *stack = NavigationStack::of(this); stack && stack->contains(this))
        stack->remove(this);
}
