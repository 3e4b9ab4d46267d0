#pragma once
// A horizontal strip of pages, one page wide. Pages are made on first need
// by the factory; only the page in view and, while moving, its neighbour are
// shown. Pages further than one from the page in view are released (made
// again when they come back), so what the strip holds follows what is shown,
// not what was visited. Moves animate (240 ms, ease-out) or jump; a horizontal trackpad
// scroll or a drag swipes one page.
#include <QHash>
#include <QWidget>

#include <functional>

class QVariantAnimation;

class PageStrip : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int page, QWidget *parent)>;
    explicit PageStrip(Factory factory, QWidget *parent = nullptr);

    void setPageCount(int count);
    int pageCount() const { return _count; }
    // The page covering more than half of the strip.
    int pageInView() const;
    double position() const { return _position; }
    void animateTo(int page);
    void jumpTo(int page);
    bool isLaidOut() const { return width() > 0 && isVisible(); }
    bool isAnimating() const;
    // The page's widget, when it was made.
    QWidget *page(int index) const { return _pages.value(index); }
    QWidget *ensurePage(int index);
    const QHash<int, QWidget *> &pages() const { return _pages; }
    // Drops every page (made again on the next placing).
    void clearPages();

signals:
    void pageInViewChanged(int page);
    // A press turned into a horizontal drag: what was pressed gets no click
    // and no long press.
    void dragStarted();
    // A drag or trackpad swipe went more than 70 points before the first
    // page; once per gesture.
    void swipedPastStart();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setPosition(double position);
    void _place();
    void _settle(int page);
    void _watch(QObject *object);
    void _releaseFarPages();

    Factory _factory;
    int _count = 1;
    double _position = 0.0;
    int _inView = 0;
    QHash<int, QWidget *> _pages;
    QVariantAnimation *_animation;
    // Swipes.
    double _wheelTravel = 0.0;
    qint64 _lastWheelMs = 0;
    bool _dragging = false;
    QPoint _pressAt;
    double _pressPosition = 0.0;
    bool _pressed = false;
    bool _pastStartSent = false; // in this gesture
};
