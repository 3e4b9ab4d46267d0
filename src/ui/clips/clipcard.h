#pragma once
// One clip on the clips screen: topic title (with a spinner while the reply
// check works on it), the check's notice, the body as plain text, the image,
// the memo, and the footer with number, name, time, votes, reply markers and
// a remove button, on the reading colours. A click opens the clip (the
// middle button: a new tab); Command/Control+click and Shift+click choose
// cards instead; a right-click asks for the clip menu.
#include "logic/clipcollection.h"
#include "logic/clipitem.h"

#include <QWidget>
#include <memory>

class AppSpinner;
class ClipImageBox;
class ElidedText;
class QLabel;
class QToolButton;

class ClipCard : public QWidget {
    Q_OBJECT
public:
    ClipCard(const ClipItem &clip, double fontSize, QWidget *parent = nullptr);
    ~ClipCard() override;

    const ClipItem &clip() const { return _clip; }
    QString key() const { return clips::clipKey(_clip); }
    // Shows new data of the same clip (memo, votes, anchors).
    void setClip(const ClipItem &clip);
    void setNotice(const QString &notice); // empty: no notice
    void setChecking(bool checking);
    void setFontSize(double fontSize);
    // The reading background and its text colour (readingcolors).
    void setReadingColors(const QColor &background, const QColor &text);
    // Chosen among several (a tinted fill and a blue border).
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    // The card a range of chosen cards runs from or to; the list's focus
    // ring shows where the keys are.
    void setCurrent(bool current);
    bool isCurrent() const { return _current; }

    // What the user sees, for tests.
    QString titleText() const;
    QString noticeText() const;
    QString bodyText() const;
    QString memoText() const; // empty when no memo is shown
    QString footerText() const;
    QString markerText() const; // empty when no marker is shown
    QString clipDateText() const;
    bool showsNotice() const;
    bool showsChecking() const;
    bool showsImageBox() const;
    QToolButton *removeButton() const { return _remove; }

    static constexpr int imageHeight = 150;

signals:
    void openRequested(bool newTab);
    // Control/Command+click (toggle) or Shift+click (a range), with the keys held.
    void selectRequested(Qt::KeyboardModifiers modifiers);
    void menuRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Enter opens the clip as a click does (with Control, in a new tab).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _apply();
    void _describe();

    ClipItem _clip;
    void _applyColors();

    ElidedText *_title = nullptr;
    QLabel *_clipDate = nullptr;
    AppSpinner *_checking = nullptr;
    QWidget *_notice = nullptr;
    QLabel *_noticeText = nullptr;
    QLabel *_body = nullptr;
    ClipImageBox *_image = nullptr;
    QWidget *_memo = nullptr;
    QLabel *_memoText = nullptr;
    ElidedText *_footer = nullptr;
    QLabel *_marker = nullptr;
    QToolButton *_remove = nullptr;
    bool _pressed = false;
    bool _selected = false;
    bool _current = false;
    QColor _background{Qt::white};
    QColor _text{Qt::black};
};
