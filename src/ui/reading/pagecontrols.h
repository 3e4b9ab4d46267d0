#pragma once
// The controls floating over the reading view's pages: the chevrons to the
// previous and next page, the page indicator pill ("2 / 5"), the "続き"
// button back to the saved position, and the round jumps to either end of the
// topic. They only draw; the view connects them and says what they show.
#include <QColor>
#include <QMargins>
#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

class PageControls : public QObject {
    Q_OBJECT
public:
    // Made inside `area`, the widget the pages fill.
    explicit PageControls(QWidget *area);

    struct State {
        bool paging = false; // more than one page: chevrons and indicator
        bool hasPrev = false;
        bool hasNext = false;
        QString indicator;
        bool showsContinue = false;
        QString continueText;
        bool continueEnabled = true;
    };
    void setState(const State &state);
    // The chevrons' ink: the reading text colour, so they read on the
    // reader's background whatever the desktop's appearance.
    void setTextColor(const QColor &text);
    // Places every control over the area (after its size changed) and above the pages.
    void place();
    // The bands the pages keep free so that no control covers a comment's
    // text: above and below for the jumps, the indicator and "続き"; at the
    // sides, when there are pages to turn, for the chevrons (less the
    // tiles' own inner margin).
    static QMargins clearance(bool paging);

    QToolButton *prevButton() const { return _prev; }
    QToolButton *nextButton() const { return _next; }
    QLabel *indicator() const { return _indicator; }
    QPushButton *continueButton() const { return _continue; }
    QToolButton *topButton() const { return _topButton; }
    QToolButton *bottomButton() const { return _bottomButton; }

private:
    QWidget *_area;
    QToolButton *_prev;
    QToolButton *_next;
    QLabel *_indicator;
    QPushButton *_continue;
    QToolButton *_topButton;
    QToolButton *_bottomButton;
    QColor _text;
};
