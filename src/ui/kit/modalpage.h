#pragma once
// The common ground of sheets, alerts and popovers: a page that covers the
// window (dimmed or transparent), holds one panel, closes itself at most
// once, and is shown on the window's root navigation stack so that toasts
// still lie above it.
#include <QColor>
#include <QPointer>
#include <QWidget>

class NavigationStack;
class QPushButton;

enum class ActionStyle {
    Normal,      // blue
    Default,     // blue, semi-bold: the suggested choice
    Destructive, // red
};

class ModalPage : public QWidget {
    Q_OBJECT
public:
    explicit ModalPage(QWidget *parent = nullptr);

    // Shows the page over the window holding `context`: on the window's root
    // navigation stack, or directly over the window when it has none.
    void present(QWidget *context);
    // Closes the page (it is deleted soon after). A second call does nothing
    // and answers false.
    bool dismiss();
    bool isDismissed() const { return _dismissed; }
    bool isPresented() const { return _presented && !_dismissed; }
    // Closes the modal page that holds `inside`; false when there is none.
    static bool dismissEnclosing(const QWidget *inside);

    void setBackdropColor(const QColor &color);
    // A click on the backdrop (outside the panel) closes the page.
    void setDismissOnBackdropClick(bool on) { _dismissOnBackdrop = on; }

signals:
    void dismissed();

protected:
    // The panel: clicks inside it never count as backdrop clicks.
    void setPanel(QWidget *panel) { _panel = panel; }
    QWidget *panel() const { return _panel; }
    // Room the hosting stack keeps free at its top (the caption strip).
    int hostTopInset() const;
    // Centres the panel below the host's top inset, `maxWidth` wide at most
    // (16 points of margin each side), as high as its layout asks.
    void centrePanel(int maxWidth);
    // Place the panel for the page's current size.
    virtual void layoutPanel() {}
    // Runs just before the page is shown; subclasses finish their layout.
    virtual void aboutToPresent() {}
    // Runs once the page is on screen (give focus to a field here).
    virtual void presented() {}
    // Down and Up (Right and Left too) go round the shown `buttons` from the
    // focused one, from the ends when none is (as a menu does); the button
    // reached, or null for another key or no button.
    static QPushButton *stepFocus(const QList<QPushButton *> &buttons, const QWidget *focused, int key);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _panel;
    QPointer<NavigationStack> _stack;
    QPointer<QWidget> _window; // host when there is no stack
    QColor _backdrop;
    bool _dismissOnBackdrop = true;
    bool _presented = false;
    bool _dismissed = false;
};
