/*
 * Builds the preview of one comment from plain widgets: a header, a scroll area holding chip rows,
 * body, optional image and reactions, and a footer of buttons. Presses go to public callback
 * fields that are read only when a press happens, so they may be set after construction.
 * preferredHeight measures the built content, and the two static show functions use it to size the
 * popover or bottom sheet. setCollapsedRule later hides that same content behind one line.
 */
#include "ui/reading/anchorpreview.h"

#include "board/imageloader.h"
#include "logic/popoverplacement.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/colors.h"
#include "ui/kit/transientscrollbar.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/popoverpage.h"
#include "ui/kit/readingcolors.h"
#include "storage/settingsservice.h"
#include "core/weburl.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor roseRed = QColor::fromRgba(0xFFED6D74);
const QColor chipOrange = QColor::fromRgba(0xFFFF9500);

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A wrapping row of ">>n" or "<<n" chips in one colour that answer on
// release (a plain tap), aligned to one edge.
class ChipRow : public QWidget {
public:
    ChipRow(QString prefix, QList<qint64> numbers, QColor color, Qt::Alignment align, std::function<void(qint64)> onTap,
            QWidget *parent)
        : QWidget(parent), _prefix(std::move(prefix)), _numbers(std::move(numbers)), _color(std::move(color)),
          _align(align), _onTap(std::move(onTap))
    {
        // A fixed vertical policy with height-for-width lets the surrounding layout ask
        // heightForWidth for the wrapped height instead of using sizeHint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const auto rects = _rects(w);
        // This is the bottom of the last rect, rounded up. With no numbers _rects returns nothing
        // and the row is 0 high, and the spacing _rects adds after the last line is not counted.
        return rects.isEmpty() ? 0 : int(std::ceil(rects.last().bottom()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(Fonts::ui(12, QFont::Medium));
        const auto rects = _rects(width());
        for (int i = 0; i < rects.size(); ++i) {
            p.setPen(QPen(_color, 1));
            p.setBrush(withAlpha(_color, 0.1));
            p.drawRoundedRect(rects[i].adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.drawText(rects[i], Qt::AlignCenter, _prefix + QString::number(_numbers[i]));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        _pressed = _indexAt(event->position());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int at = _indexAt(event->position());
        // A tap needs press and release on the same chip: pressing chip 2 and releasing on chip 3,
        // or off every chip, calls nothing.
        if (at >= 0 && at == _pressed && _onTap)
            _onTap(_numbers[at]);
        _pressed = -1;
        event->accept();
    }

private:
    int _indexAt(QPointF p) const
    {
        const auto rects = _rects(width());
        for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(p))
                return i;
        return -1;
    }
    // Chips wrap greedily. Each chip is its text's advance plus 12 wide and the font height plus 4
    // high, with 4 between chips and between lines. A chip starts a new line when it would pass
    // the width, but never on an empty line, so an over-wide chip sits alone. At width 100 with
    // three 40-wide chips the first line grows to 40, then 40+4+40 = 84; the third would make 128,
    // so it wraps.
    QList<QRectF> _rects(int width) const
    {
        const QFontMetricsF m(Fonts::ui(12, QFont::Medium));
        const double h = m.height() + 4;
        QList<QList<QRectF>> lines(1);
        QList<double> widths{0};
        for (qint64 no : _numbers) {
            const double w = m.horizontalAdvance(_prefix + QString::number(no)) + 12;
            if (!lines.last().isEmpty() && widths.last() + 4 + w > width) {
                lines.append(QList<QRectF>());
                widths.append(0);
            }
            widths.last() += (lines.last().isEmpty() ? 0 : 4) + w;
            lines.last().append(QRectF(0, 0, w, h));
        }
        QList<QRectF> out;
        double y = 0;
        for (int l = 0; l < lines.size(); ++l) {
            // Right alignment starts each line at the width minus that line's own width, so in the
            // example the first line starts at 100 - 84 = 16; otherwise lines start at 0.
            double x = (_align & Qt::AlignRight) ? width - widths[l] : 0;
            for (auto r : lines[l]) {
                r.moveTo(x, y);
                out.append(r);
                x += r.width() + 4;
            }
            y += h + 4;
        }
        return out;
    }

    QString _prefix;
    QList<qint64> _numbers;
    QColor _color;
    Qt::Alignment _align;
    std::function<void(int)> _onTap;
    int _pressed = -1;
};

// The preview's image: 200 points high, its width following the image within
// the preview, a spinner while loading, the photo icon on failure.
class PreviewImage : public QWidget {
public:
    PreviewImage(const QString &url, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _onTap(std::move(onTap))
    {
        // The height is fixed; only the drawn width varies with the image.
        setFixedHeight(AnchorPreviewSheet::imageHeight);
        setCursor(Qt::PointingHandCursor);
        _spinner = new AppSpinner(20, false, this);
        // An address that is not a web URL is never loaded: the widget goes straight to the failed
        // state with the spinner hidden.
        if (!isWebUrl(url)) {
            _failed = true;
            _spinner->hide();
            return;
        }
        // The coroutine gets a guarded pointer because the widget can be destroyed while the load
        // is awaited.
        _load(QPointer<PreviewImage>(this), url);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_failed) {
            const QPixmap icon = Icons::pixmap(IconRole::Photo, 40, Colors::secondaryLabel(), devicePixelRatioF());
            // On failure a 40-point photo icon is drawn at the left, centred vertically.
            p.drawPixmap(QPointF(0, (height() - 40) / 2.0), icon);
            return;
        }
        if (_image.isNull())
            return;
        // The drawn width is the image's aspect times the fixed height, capped at the widget's
        // width, with max 1 guarding against a zero-height image. An 800×400 image at height 200
        // wants 400, and in a 300-wide widget it gets 300.
        const double w = std::min<double>(width(), double(_image.width()) / std::max(1, _image.height()) * height());
        const QRectF box(0, 0, w, height());
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        p.setClipPath(clip);
        // Expanding keeps the aspect while covering the whole box, centred, and the rounded clip
        // cuts what overflows: 800×400 into 300×200 scales to 400×200, drawn from x = -50.
        const QSizeF scaled = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), _image);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Any release inside the widget counts as a tap; where the press began is not checked.
        if (rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    static QCoro::Task<> _load(QPointer<PreviewImage> self, QString url)
    {
        const QImage image = co_await ImageLoader::shared().load(url, 720);
        // Control returns here after the load, possibly after the widget was destroyed, so the
        // pointer is checked before any member is touched; a null image switches to the failed
        // state.
        if (!self)
            co_return;
        self->_image = image;
        self->_failed = image.isNull();
        self->_spinner->hide();
        self->update();
    }

    std::function<void()> _onTap;
    AppSpinner *_spinner;
    QImage _image;
    bool _failed = false;
};

} // namespace

// The whole widget tree is built at once. Comment and clip state are taken as they are now, and
// the reading background is kept for the container that wraps the preview later.
AnchorPreviewSheet::AnchorPreviewSheet(const Comment &comment, bool isClipped, const SettingsService &settings,
                                       QWidget *parent)
    : QWidget(parent), _comment(comment), _isClipped(isClipped), _background(settings.backgroundColor())
{
    readingcolors::apply(this, settings);
    // One secondary colour derived from the text colour serves the header, the minus count, the
    // unclipped heart and the close button.
    const QColor secondary = Colors::secondaryOn(settings.getTextColor());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QLabel(headerText(), this);
    header->setFont(Fonts::ui(13));
    header->setStyleSheet(QStringLiteral("color: %1; padding: 12px 16px 8px 16px;").arg(Colors::css(secondary)));
    header->setTextFormat(Qt::PlainText);
    _header = header;
    outer->addWidget(header);
    outer->addWidget(new KitSeparator(Qt::Horizontal, this));

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The resizable inner widget tracks the viewport's width, and with the horizontal bar off the
    // body wraps instead of scrolling sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _inner = new QWidget;
    _inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(_inner);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    // The callback field is read on each tap rather than captured, so it may be assigned after
    // construction.
    const auto tap = [this](qint64 no) {
        if (onAnchorTap)
            onAnchorTap(no);
    };
    if (!comment.anchors.isEmpty()) {
        auto *row = new ChipRow(QStringLiteral(">>"), comment.anchors, Colors::blue(), Qt::AlignRight, tap, _inner);
        row->setObjectName(QStringLiteral("anchorRow"));
        column->addWidget(row);
    }
    if (!comment.reverseAnchors.isEmpty()) {
        auto *row = new ChipRow(QStringLiteral("<<"), comment.reverseAnchors, chipOrange, Qt::AlignLeft, tap, _inner);
        row->setObjectName(QStringLiteral("replyRow"));
        column->addWidget(row);
    }
    auto *body = new QLabel(comment.body, _inner);
    body->setObjectName(QStringLiteral("body"));
    body->setTextFormat(Qt::PlainText); // links are not clickable here
    body->setWordWrap(true);
    body->setFont(Fonts::ui(bodyPointSize));
    readingcolors::apply(body, settings);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    // imageUrl returns empty when the comment has no image, and then no image widget is made.
    const QString image = imageUrl();
    if (!image.isEmpty()) {
        column->addWidget(new PreviewImage(image, [this, image] {
            if (onImageTap)
                onImageTap(image);
        }, _inner));
    }
    auto *reactions = new QHBoxLayout;
    reactions->setSpacing(12);
    auto *plus = new QLabel(QStringLiteral("\uFF0B%1").arg(comment.plus), _inner);
    plus->setFont(Fonts::ui(14));
    plus->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(roseRed)));
    auto *minus = new QLabel(QStringLiteral("\u2212%1").arg(comment.minus), _inner);
    minus->setFont(Fonts::ui(14));
    minus->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(secondary)));
    auto *heart = new QToolButton(_inner);
    heart->setObjectName(QStringLiteral("heart"));
    heart->setAutoRaise(true);
    heart->setCursor(Qt::PointingHandCursor);
    heart->setIconSize(QSize(heartSize, heartSize));
    heart->setIcon(_isClipped ? Icons::icon(IconRole::HeartFilled, Colors::red())
                              : Icons::icon(IconRole::Heart, secondary));
    const QString heartText = _isClipped ? QStringLiteral("クリップから削除する") : QStringLiteral("クリップに登録する");
    heart->setToolTip(heartText);
    heart->setAccessibleName(heartText);
    connect(heart, &QToolButton::clicked, this, [this] {
        // Close first: the clip action may open its own sheet.
        const auto action = onToggleClip;
        // The callback was copied into a local beforehand, so it is still held even if closing the
        // enclosing page takes this preview and its fields down with it.
        _close();
        if (action)
            action();
    });
    reactions->addWidget(plus);
    reactions->addWidget(minus);
    reactions->addStretch();
    reactions->addWidget(heart);
    column->addLayout(reactions);
    column->addStretch();
    _scroll->setWidget(_inner);
    // On the panel's own fill, with the thin bar shown while it scrolls.
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    readingcolors::apply(new TransientScrollBar(_scroll), settings);
    // Stretch 1 gives the scroll area every spare pixel; header and footer keep their natural
    // heights.
    outer->addWidget(_scroll, 1);

    outer->addWidget(new KitSeparator(Qt::Horizontal, this));
    _footer = new QWidget(this);
    auto *buttons = new QHBoxLayout(_footer);
    buttons->setContentsMargins(16, 10, 16, 12);
    buttons->setSpacing(8);
    auto *go = new QPushButton(QStringLiteral("このコメントへ移動"), _footer);
    go->setObjectName(QStringLiteral("goToComment"));
    go->setFont(Fonts::ui(14, QFont::Bold));
    go->setCursor(Qt::PointingHandCursor);
    go->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 12px; }")
                          .arg(Colors::css(Colors::blue())));
    connect(go, &QPushButton::clicked, this, [this] {
        if (onGoToComment)
            onGoToComment();
    });
    auto *close = new QPushButton(QStringLiteral("閉じる"), _footer);
    close->setObjectName(QStringLiteral("close"));
    close->setFont(Fonts::ui(14));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }")
                             .arg(Colors::css(secondary)));
    connect(close, &QPushButton::clicked, this, [this] { _close(); });
    buttons->addWidget(go, 1);
    buttons->addWidget(close);
    outer->addWidget(_footer);
}

void AnchorPreviewSheet::setCollapsedRule(const QString &ruleLabel)
{
    // An empty label does nothing, and a second call while already collapsed adds no second line.
    if (ruleLabel.isEmpty() || _collapsed)
        return;
    QList<QWidget *> content;
    // Only direct children of the content widget that are not hidden get hidden and remembered.
    // The chip rows, body, image and reaction widgets are all parented to it, so they are covered,
    // and children already hidden stay hidden after the reveal.
    for (QWidget *child : _inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) {
            content.append(child);
            child->hide();
        }
    auto *line = new QPushButton(QStringLiteral("ミュートしたコメント（ルール: %1）").arg(ruleLabel), _inner);
    line->setObjectName(QStringLiteral("openMuted"));
    line->setFlat(true);
    line->setCursor(Qt::PointingHandCursor);
    line->setFont(Fonts::ui(13));
    line->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 4px 0; }")
                            .arg(Colors::css(Colors::secondaryLabel())));
    // The cast relies on the content layout being the column built in the constructor; index 0
    // puts the line above everything else.
    static_cast<QVBoxLayout *>(_inner->layout())->insertWidget(0, line);
    _collapsed = line;
    // The click shows only the remembered widgets, schedules the line's deletion and clears
    // _collapsed, so isCollapsed turns false.
    connect(line, &QPushButton::clicked, this, [this, content] {
        for (QWidget *w : content)
            w->show();
        _collapsed->deleteLater();
        _collapsed = nullptr;
    });
}

QString AnchorPreviewSheet::imageUrl() const
{
    if (_comment.originalImageUrl && !_comment.originalImageUrl->isEmpty())
        return *_comment.originalImageUrl;
    return _comment.imageUrl.value_or(QString());
}

QString AnchorPreviewSheet::headerText() const
{
    // This gives, e.g., "No.12  name  time", with two spaces between parts. Name and time go to
    // one arg call, which fills both at once, so a name containing %3 is not substituted again.
    return QStringLiteral("No.%1  %2  %3").arg(_comment.no).arg(_comment.name, _comment.postedAt);
}

int AnchorPreviewSheet::preferredHeight(int width) const
{
    _inner->layout()->activate();
    const int inner = _inner->layout()->hasHeightForWidth() ? _inner->layout()->totalHeightForWidth(width)
                                                             : _inner->sizeHint().height();
    // The total is the header, the content in full and the footer, plus a single point for each of
    // the two separators; the content is not capped here.
    return _header->sizeHint().height() + 1 + inner + 1 + _footer->sizeHint().height() + 4; // 4: no bar for a few pixels
}

void AnchorPreviewSheet::_close() { ModalPage::dismissEnclosing(this); }

PopoverPage *AnchorPreviewSheet::showAsPopover(AnchorPreviewSheet *preview, QWidget *context, QPoint windowPos)
{
    // The page is presented before measuring so that it has a host to place itself in; the
    // preview's parent at that point is taken as the card.
    auto *page = new PopoverPage(preview);
    page->setCardColor(preview->_background);
    page->present(context);
    // The page covers its host; place the panel by the window's size and the
    // pointer in the page's own coordinates.
    QWidget *host = page->parentWidget() ? page->parentWidget() : page;
    const QPoint pointer = host->mapFrom(host->window(), windowPos);
    // Position and width come from popoverRect for the host's size and the pointer; only the
    // height is replaced below.
    QRect rect = popoverRect(host->size(), pointer);
    // The card keeps a margin around its content on every side.
    QWidget *card = preview->parentWidget();
    const QMargins m = card && card->layout() ? card->layout()->contentsMargins() : QMargins();
    const int content = preview->preferredHeight(PopoverPlacement::width - m.left() - m.right());
    // The height is the content measured at the fixed popover width less the card's side margins,
    // plus its top and bottom margins, capped at maxHeight. With 8-point margins, content of 250
    // gives 266, while taller content stops at maxHeight and scrolls.
    rect.setHeight(std::min(PopoverPlacement::maxHeight, content + m.top() + m.bottom()));
    page->setPanelGeometry(rect);
    return page;
}

BottomSheet *AnchorPreviewSheet::showAsSheet(AnchorPreviewSheet *preview, QWidget *context)
{
    auto *sheet = new BottomSheet(preview, 0.5);
    sheet->setSheetColor(preview->_background);
    sheet->present(context);
    QWidget *host = sheet->parentWidget() ? sheet->parentWidget() : sheet;
    const int wanted = preview->preferredHeight(std::min(host->width(), BottomSheet::maxWidth)) + BottomSheet::grabberHeight;
    // The fraction of the host's height is clamped to 0.2–0.9, and max 1 avoids dividing by zero:
    // wanting 300 of a 1000-high host gives 0.3, 100 gives 0.2 and 950 gives 0.9.
    sheet->setHeightFraction(std::clamp(double(wanted) / std::max(1, host->height()), 0.2, 0.9));
    return sheet;
}
