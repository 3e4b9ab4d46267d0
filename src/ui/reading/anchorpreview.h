#pragma once
// The preview of one referenced comment: header, a scrolling area with the
// ">>" and orange "<<" chip rows, the plain 15-point body, the image and the
// reaction row, and a footer with "このコメントへ移動" and "閉じる". It loads
// nothing but its image and decides nothing: presses go to callbacks. The
// topic view shows it in a bottom sheet or, on the desktop, in a popover at
// the pointer (showAsPopover).
#include "core/records.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QLabel;
class QToolButton;
class PopoverPage;
class SettingsService;
class BottomSheet;

class AnchorPreviewSheet : public QWidget {
    Q_OBJECT
public:
    // In the reading colours of `settings`, as the comment reads in the topic.
    AnchorPreviewSheet(const Comment &comment, bool isClipped, const SettingsService &settings,
                       QWidget *parent = nullptr);

    std::function<void(qint64 no)> onAnchorTap;
    std::function<void(const QString &url)> onImageTap;
    std::function<void()> onToggleClip; // after the preview has closed
    std::function<void()> onGoToComment;

    const Comment &comment() const { return _comment; }
    // A comment a mute rule hides: its content gives way to one grey line
    // naming the rule, which shows it on a click. Before showing the preview.
    void setCollapsedRule(const QString &ruleLabel);
    bool isCollapsed() const { return _collapsed != nullptr; }
    // The image shown: the original when present, else the thumbnail; empty
    // means no image.
    QString imageUrl() const;
    QString headerText() const;

    // The height the preview needs at its width (the scrolling area's content
    // in full), for sizing a popover or sheet.
    int preferredHeight(int width) const;

    // 360 × up to 400 points beside `windowPos`, kept inside the window.
    static PopoverPage *showAsPopover(AnchorPreviewSheet *preview, QWidget *context, QPoint windowPos);
    static BottomSheet *showAsSheet(AnchorPreviewSheet *preview, QWidget *context);

    static constexpr int bodyPointSize = 15;
    static constexpr int imageHeight = 200;
    static constexpr int heartSize = 22;

private:
    void _close();

    Comment _comment;
    bool _isClipped;
    QColor _background; // the reading background, for the sheet or popover around it
    QScrollArea *_scroll = nullptr;
    QWidget *_inner = nullptr;
    QWidget *_header = nullptr;
    QWidget *_footer = nullptr;
    QWidget *_collapsed = nullptr;
};
