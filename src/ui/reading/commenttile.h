#pragma once
// One comment of a topic, painted by a single widget over CommentLayout:
// header with the local marker and status icon, anchor chips, the body with
// its links, link preview cards, the thumbnail, the vote bar, the vote
// buttons and the replies pill. The tile decides nothing: every press goes
// to a callback given by the screen that places it; a missing callback makes
// its control inert (still drawn).
#include "core/records.h"
#include "ui/reading/commentlayout.h"

#include <QBasicTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QVariantAnimation;

class CommentTile : public QWidget {
    Q_OBJECT
public:
    CommentTile(const Comment &comment, double fontSize, QWidget *parent = nullptr);
    ~CommentTile() override;

    qint64 commentNo() const { return _layout.comment().no; }
    const Comment &comment() const { return _layout.comment(); }
    void setComment(const Comment &comment);
    void setFontSize(double fontSize);
    void setUserStatus(CommentUserStatus status);
    CommentUserStatus userStatus() const { return _status; }
    void setHighlighted(bool on); // animated over 300 ms
    bool isHighlighted() const { return _highlighted; }
    void setAnchorExists(std::function<bool(int)> test);
    // A comment a mute rule hides: collapsed to one grey line naming the
    // rule, or, when shown all the same (clipped, opened), a small mute mark.
    // An empty label: not muted.
    void setMute(const QString &ruleLabel, bool collapsed);
    bool isCollapsed() const { return _layout.isCollapsed(); }
    bool hasMuteMark() const { return !_muteLabel.isEmpty() && !_layout.isCollapsed(); }
    // The rule the tile is collapsed by; empty when it shows in full.
    QString collapsedRule() const { return _layout.isCollapsed() ? _muteLabel : QString(); }
    // The reader's focused comment (keyboard reading): a blue frame and bar
    // that read on the white and the black reading background.
    void setFocusMarked(bool on);
    bool isFocusMarked() const { return _focusMarked; }
    // Where a drag does not swipe (the reply list): the body's text can be
    // selected with the mouse (TileSelection), painted here.
    void setTextSelectable(bool on);
    void setSelectedRange(int from, int to);
    // Marks every occurrence of these normalised words in the body (the
    // words of a search); none: nothing marked.
    void setMarkedWords(const QStringList &words);
    const QStringList &markedWords() const { return _markedWords; }
    // The marked ranges [from, to) of the body text.
    const QList<std::pair<int, int>> &markedRanges() const;

    // Callbacks; any may be left empty.
    // Any press on the tile: the reading view focuses this comment.
    std::function<void()> onFocusRequest;
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    // A click on the collapsed line.
    std::function<void()> onOpenMuted;
    std::function<void(qint64 no, QPoint windowPos)> onAnchorTap;
    // The pointer rested on a chip for half a second (its rect in window coordinates).
    std::function<void(qint64 no, QPoint windowPos, QRect chipInWindow)> onAnchorHover;
    std::function<void(const QString &url)> onImageTap;
    std::function<void(const QList<qint64> &nos)> onRepliesTap;
    std::function<void(bool plus)> onVote;
    // Opens a checked web address; the default hands it to the browser.
    std::function<void(const QUrl &url)> onOpenLink;

    // Whether a press on a vote button does anything.
    bool votesEnabled() const { return bool(onVote) && !comment().isLocal; }

    const CommentLayout &layoutGeometry() const { return _layout; }
    // Starts loading the thumbnail and the preview images (only http/https).
    void loadImages();
    bool thumbnailFailed() const { return _thumbFailed; }
    bool isThumbnailLoading() const;

    void setLongPressInterval(int ms) { _longPressMs = ms; }
    // A press that turned into something else (a swipe of the page strip):
    // neither a long press nor a click follows.
    void cancelPress();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr double highlightOpacity = 0.3;
    static constexpr int highlightMs = 300;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _relayout();
    void _activate(const CommentLayout::Hit &hit);
    void _openLink(const QString &text);

    mutable CommentLayout _layout;
    CommentUserStatus _status = CommentUserStatus::none;
    QString _muteLabel;
    bool _highlighted = false;
    bool _focusMarked = false;
    double _highlightLevel = 0; // 0..1, animated
    QVariantAnimation *_highlightAnimation = nullptr;
    bool _hovered = false;
    QStringList _markedWords;
    mutable QList<std::pair<int, int>> _marks;
    mutable bool _marksDirty = false;
    bool _imagesRequested = false;
    QImage _thumb;
    bool _thumbFailed = false;
    QHash<QString, QImage> _previewImages;
    CommentLayout::Hit _pressedHit;
    QPointF _pressedAt;
    bool _pressed = false;
    bool _longPressFired = false;
    int _longPressMs = 500;
    QBasicTimer _longPressTimer;
    int _selectedFrom = 0; // the body's selected range [from, to)
    int _selectedTo = 0;
    QBasicTimer _spinTimer; // turns the thumbnail's spinner while it loads
    int _spinStep = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
