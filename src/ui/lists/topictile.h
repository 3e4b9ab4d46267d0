#pragma once
// The row that stands for one topic in every topic list: thumbnail with its
// badges, title and count line, the look of a topic whose comments are
// stored, a spinner while a clicked topic's comments arrive, and the remove
// button. A plain click opens the topic; Command/Control-click and a middle
// click open it in a new tab. Painted in one widget; only the remove button
// and the spinner are children.
#include "logic/topictileactions.h"
#include "logic/topictiledata.h"
#include "storage/notifiers.h"
#include "ui/lists/topictilelayout.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSpinner;
class QToolButton;
class QVariantAnimation;
class TopicTileController;
class TopicTileState;

class TopicTile : public QWidget {
    Q_OBJECT
public:
    using RemoveAction = std::function<QCoro::Task<>(qint64 topicId)>;
    using AfterPopAction = std::function<QCoro::Task<>()>;
    // Opens the full-page topic view over `context` and completes when it is
    // closed. Used when a tile has no onTopicTap; installed by the reading screens.
    using FullPageOpener = std::function<QCoro::Task<>(QWidget *context, qint64 topicId, const QString &title,
                                                       qint64 commentCount, const QString &postedAt)>;
    static void setFullPageOpener(FullPageOpener opener);

    struct Inputs {
        std::shared_ptr<Json> topic;
        TopicTileController *controller = nullptr; // must outlive the tile
        RemoveAction onRemove;
        AfterPopAction onAfterPop;
        bool showThumbnail = true;
        TopicOpenAction onTopicTap;
        TopicOpenAction onTopicNewTabTap;
        bool alwaysShowRemove = false;
    };

    explicit TopicTile(Inputs inputs, QWidget *parent = nullptr);
    ~TopicTile() override;

    TopicTileState &state() const { return *_state; }
    qint64 topicId() const;
    // New topic map for the same row (the screen replaced its list).
    void setTopic(std::shared_ptr<Json> topic);

    // What the tile shows now; tests read these instead of pixels.
    TopicTileDisplayData displayData() const;
    QString titleText() const;
    QString countLine() const; // "コメント: " + count text
    bool titleIsBold() const;
    QColor titleColor() const;
    QColor targetBackground() const;
    bool showsThumbnail() const { return _in.showThumbnail; }
    bool hasThumbnailImage() const { return !_thumbImage.isNull(); }
    QToolButton *removeButton() const { return _removeButton; }
    AppSpinner *openingSpinner() const { return _spinner; }

    static constexpr int thumbSize = 60;
    static constexpr int thumbRadius = 6;
    static constexpr int thumbDecodeWidth = 120;
    static constexpr int barWidth = 4;
    // A row with a thumbnail is never lower than this.
    static constexpr int lowestHeight = thumbSize + 20;
    // The width a row asks for, and the least it takes.
    static constexpr int hintWidth = 350;
    static constexpr int minimumWidth = 200;
    // A title wraps to this many lines at most, the last one elided.
    static constexpr int titleMaxLines = 2;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The desktop's long press: the tile's action sheet.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter opens the topic as a click does (with Control, in a new tab).
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TopicTileLayout::Geometry _geometry(int width) const;
    int _hintHeight() const;
    void _onStateChanged();
    void _layoutChildren();
    void _placeChildren();
    void _loadThumbnail();
    QCoro::Task<> _handleTap(Qt::KeyboardModifiers modifiers);
    QCoro::Task<> _remove();
    QFont _titleFont(bool bold) const;
    QFont _countFont() const;
    // The count line cut to `width`, kept while line, width and font stay.
    QString _elidedCount(const QString &line, const QFont &font, int width) const;
    void _paintThumbnail(QPainter &p, const QRect &box);
    static void _paintBadge(QPainter &p, QPoint center, int iconSize, QColor color, int role);

    Inputs _in;
    TopicTileState *_state;
    QToolButton *_removeButton;
    AppSpinner *_spinner;
    QVariantAnimation *_backgroundAnimation;
    QColor _background;
    bool _hover = false;
    bool _pressed = false;
    QString _thumbUrl;
    QImage _thumbImage;
    Observable::Subscription _settingsSubscription;
    Observable::Subscription _draftsSubscription;
    TopicTileLayout _layout;
    // What the row shows follows its state and, at a day's turn, the clock;
    // a layout and a paint each ask for it many times over.
    struct CountLine {
        QString line;
        int width = -1;
        QFont font;
        QString shown;
    };
    mutable CountLine _count;
};
