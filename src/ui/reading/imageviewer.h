#pragma once
// One image full-screen on black: fitted and centred, zoomed with the wheel
// or a pinch and panned by dragging, with a close button in a dark bar that
// sits under the window's caption strip. Only http and https images load;
// a failure shows the exclamation-mark icon.
#include <QImage>
#include <QWidget>

class QToolButton;

class ImageViewerPage : public QWidget {
    Q_OBJECT
public:
    explicit ImageViewerPage(const QString &url, QWidget *parent = nullptr);

    QString url() const { return _url; }
    bool hasFailed() const { return _failed; }
    double zoom() const { return _zoom; }
    // Zoom relative to the fitted size, kept between 1 and maxZoom.
    void setZoom(double zoom, QPointF around);
    void setImage(const QImage &image); // null: failed

    static constexpr double maxZoom = 5.0;
    static constexpr int barHeight = 44;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    int _topInset() const;
    QRectF _imageRect() const;
    void _clampPan();
    void _close();

    QString _url;
    QImage _image;
    bool _failed = false;
    double _zoom = 1;
    QPointF _pan;
    QPointF _dragFrom;
    bool _dragging = false;
    QToolButton *_closeButton;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
