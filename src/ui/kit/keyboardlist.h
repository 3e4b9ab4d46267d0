#pragma once
// Keyboard use of a list of item widgets (topic tiles, clip cards, chips):
// Up/Down and j/k (Left/Right too) move the focus from item to item and keep
// it in sight, Home/End go to the ends, PgUp/PgDn a screenful, Menu and
// Shift+F10 open the item's context menu, and Enter presses an item that is
// a button (other items read Enter themselves). The list is one stop of the
// Tab chain: only its current item takes the Tab focus. The focused item
// wears a ring. A list whose items can be chosen (setChoosing) also takes
// the keys of a file list: Shift with a move extends the choice to the item
// reached, Control+Up/Down moves without choosing, Control+Space chooses or
// drops the focused item.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class FocusRing;
class QPainter;

class KeyboardList : public QObject {
    Q_OBJECT
public:
    explicit KeyboardList(QWidget *host);
    ~KeyboardList() override;

    // The items in order; called after every change of the rows. The
    // current item stays when it is still there, else the nearest one is.
    void setItems(const QList<QWidget *> &items);
    QList<QWidget *> items() const;
    QWidget *current() const { return _current; }
    // The item Tab lands on, without moving the focus.
    void setCurrent(QWidget *item)
    {
        if (items().contains(item))
            _makeCurrent(item);
    }
    // Items a click does not focus (a bar of buttons whose click leaves the
    // arrows to the topic): they are reached by Tab only.
    void setTabOnly(bool tabOnly) { _tabOnly = tabOnly; }
    // Focuses the current item (the first when none was chosen).
    bool focusCurrent(Qt::FocusReason reason = Qt::OtherFocusReason);

    // What the choosing keys do; the list only moves the focus.
    struct Choosing {
        // The focus came to `item` by a plain move, a Control move or Tab:
        // the next range starts there.
        std::function<void(QWidget *item)> moved;
        // Shift with a move went from `from` to `to`: the range from where
        // it started (`from` when nothing started one) to `to` is chosen,
        // added to the chosen ones with Control.
        std::function<void(QWidget *from, QWidget *to, bool add)> extendTo;
        // Control+Space on `item`.
        std::function<void(QWidget *item)> toggle;
    };
    void setChoosing(Choosing choosing) { _choosing = std::move(choosing); }

    // Whether `widget` is an item of a keyboard list: the arrow keys are the
    // list's while it has the focus.
    static bool isItem(const QWidget *widget);
    // Whether the arrow keys belong to `widget`: an item of a keyboard list
    // or a list of the toolkit's own.
    static bool takesArrows(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _moveTo(int index);
    void _makeCurrent(QWidget *item);
    int _pageStep(int from, int direction) const;
    // Where a move key leads from `index`; -1 for a key that is no move.
    int _target(int key, int index) const;

    QPointer<QWidget> _host;
    QList<QPointer<QWidget>> _items;
    QPointer<QWidget> _current;
    int _currentIndex = 0;
    bool _tabOnly = false;
    Choosing _choosing;
    QPointer<FocusRing> _ring;
};

// The ring around a focused item: a two-point line in the system blue,
// readable on a white or a black page and in the dark appearance.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal width = 2;
    static constexpr qreal radius = 6;
    explicit FocusRing(QWidget *parent = nullptr);
    // Over `item`, or hidden for none.
    void follow(QWidget *item);
    // The ring inside `rect`, for a widget that draws its own; `inner`, when
    // given, lines it inside (the surface's colour).
    static void paint(QPainter &p, const QRectF &rect, const QColor &inner = QColor());

protected:
    void paintEvent(QPaintEvent *event) override;
};
