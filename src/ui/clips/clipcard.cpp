/*
 * Builds and paints one clip card on the clips screen. The constructor creates every child once,
 * as a column of: a title row (title, check spinner, clip date), a notice box, the plain-text
 * body, an image box, a memo box, and a footer row with marker and remove button. Whenever setClip
 * receives different data, _apply() refills all children from the ClipItem and ends with
 * _describe(), which rebuilds the accessible text from the labels as they now read.
 * setReadingColors feeds both _applyColors and paintEvent, and mouse or Enter input becomes
 * openRequested, selectRequested or menuRequested for the owner to act on.
 */
#include "ui/clips/clipcard.h"

#include "board/boardconfig.h"
#include "board/imageloader.h"
#include "core/weburl.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/colors.h"
#include "ui/kit/elidedtext.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/plaintext.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns a copy with its alpha replaced, not multiplied, so red at 0.1 is the notice fill
// whatever red's own alpha was.
QColor tinted(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Only the WindowText role changes, which is the one QLabel draws its text with; other roles stay
// as inherited.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// A tinted box with rounded corners (notice, memo), optionally with a border.
class TintBox : public QWidget {
public:
    TintBox(QColor fill, QColor border, QWidget *parent) : QWidget(parent), _fill(fill), _border(border) {}

protected:
    // Insetting by half a pixel puts the 1-pixel pen on whole pixels instead of blurring it across
    // two; an invalid border colour draws no outline at all.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(_border.isValid() ? QPen(_border, 1) : Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    QColor _fill;
    QColor _border;
};

} // namespace

// The clip's image in a box 150 points high: whole, centred, reduced when
// larger and never enlarged; a spinner while it loads; nothing on failure.
class ClipImageBox : public QWidget {
public:
    // Starts hidden so a card without an image takes no height in the column; setUrl shows it only
    // for a loadable URL.
    explicit ClipImageBox(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(ClipCard::imageHeight);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _spinner = new AppSpinner(20, false, this);
        layout->addWidget(_spinner, 0, Qt::AlignCenter);
        hide(); // until there is an image to show
    }
    // An unchanged URL returns early, so repeated _apply calls never restart a load. The old image
    // is dropped first, so a switch of URL never shows the previous picture. An empty or non-web
    // URL hides the box; a cache hit is shown at once; otherwise the spinner runs while the load
    // proceeds.
    void setUrl(const QString &url)
    {
        if (url == _url)
            return;
        _url = url;
        _image = QImage();
        const bool loadable = !url.isEmpty() && isWebUrl(url);
        setVisible(loadable);
        if (!loadable)
            return;
        ImageLoader &loader = ImageLoader::shared();
        if (auto hit = loader.cached(url, decodeWidth)) {
            _show(*hit);
            return;
        }
        _spinner->show();
        // The referer sent with the load is the board's web origin followed by a slash.
        const QString referer = BoardConfig::shared().webOrigin + QLatin1Char('/');
        QPointer<ClipImageBox> self(this);
        // The coroutine holds the box through a QPointer and the URL by value: when the image
        // arrives it is shown only if the box still exists and still wants that very URL, so a
        // late answer for an older URL, or for a deleted box, is dropped.
        [](QPointer<ClipImageBox> self, QCoro::Task<QImage> task, QString url) -> QCoro::Task<> {
            const QImage image = co_await std::move(task);
            if (self && self->_url == url)
                self->_show(image);
        }(self, loader.load(url, decodeWidth, referer), url);
    }
    // Set by _show from whether the delivered image is null.
    bool failed() const { return _failed; }

    // The same width is given to both the cache look-up and the load.
    static constexpr int decodeWidth = 720;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_image.isNull())
            return;
        // Sizes are in device-independent points: a 720×400 image at ratio 2 is 360×200, which
        // exceeds a 150-high box and scales to 270×150; a smaller image keeps its size and is only
        // centred.
        QSizeF size = _image.size();
        size /= _image.devicePixelRatio();
        if (size.width() > width() || size.height() > height())
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(QRectF(rect()).center());
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // The rounded clip follows the drawn image's rectangle, not the box, so the picture itself
        // gets the round corners.
        QPainterPath clip;
        clip.addRoundedRect(target, 8, 8);
        p.setClipPath(clip);
        p.drawImage(target, _image);
    }

private:
    // Reached from a cache hit or a finished load; a null image counts as failure and hides the
    // whole box.
    void _show(const QImage &image)
    {
        _spinner->hide();
        _image = image;
        _failed = image.isNull();
        setVisible(!_failed); // a failed image leaves nothing behind
        update();
    }

    QString _url;
    QImage _image;
    AppSpinner *_spinner;
    bool _failed = false;
};

// Click focus lets Enter work after a click on the card. The constructor ends with setFontSize,
// _applyColors and _apply, in that order, once every child they touch exists.
ClipCard::ClipCard(const ClipItem &clip, double fontSize, QWidget *parent) : QWidget(parent), _clip(clip)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::ClickFocus);
    accessibility::setRole(this, QAccessible::ListItem);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // The title takes the row's stretch and elides; the spinner and the date keep their natural
    // widths.
    _title = new ElidedText(Fonts::ui(13, QFont::Medium), this);
    titleRow->addWidget(_title, 1);
    _checking = new AppSpinner(12, false, this);
    _checking->hide();
    titleRow->addWidget(_checking);
    _clipDate = new QLabel(this);
    _clipDate->setFont(Fonts::ui(11));
    _clipDate->setTextFormat(Qt::PlainText);
    titleRow->addWidget(_clipDate);
    column->addLayout(titleRow);

    // Red at 10% with a red border; hidden until setNotice gives non-empty text.
    _notice = new TintBox(tinted(Colors::red(), 0.1), Colors::red(), this);
    auto *noticeRow = new QHBoxLayout(_notice);
    noticeRow->setContentsMargins(8, 6, 8, 6);
    noticeRow->setSpacing(6);
    auto *bell = new QLabel(_notice);
    bell->setPixmap(Icons::pixmap(IconRole::BellFilled, 14, Colors::red(), devicePixelRatioF()));
    noticeRow->addWidget(bell, 0, Qt::AlignTop);
    _noticeText = new QLabel(_notice);
    _noticeText->setFont(Fonts::ui(12, QFont::Medium));
    _noticeText->setWordWrap(true);
    _noticeText->setTextFormat(Qt::PlainText);
    setTextColor(_noticeText, Colors::red());
    noticeRow->addWidget(_noticeText, 1);
    _notice->hide();
    column->addWidget(_notice);

    _body = new QLabel(this);
    _body->setTextFormat(Qt::PlainText); // links are not clickable here
    _body->setWordWrap(true);
    // Mouse events pass through the body to the card, so a press on the text still counts as a
    // press on the card.
    _body->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(_body);

    _image = new ClipImageBox(this);
    column->addWidget(_image);

    // Yellow at 20%, and an invalid border colour, so the memo has no outline.
    _memo = new TintBox(tinted(Colors::yellow(), 0.2), QColor(), this);
    auto *memoRow = new QHBoxLayout(_memo);
    memoRow->setContentsMargins(8, 6, 8, 6);
    _memoText = new QLabel(_memo);
    _memoText->setFont(Fonts::ui(13));
    _memoText->setWordWrap(true);
    _memoText->setTextFormat(Qt::PlainText);
    memoRow->addWidget(_memoText);
    column->addWidget(_memo);

    auto *footerRow = new QHBoxLayout;
    footerRow->setSpacing(6);
    _footer = new ElidedText(Fonts::ui(11), this);
    footerRow->addWidget(_footer, 1);
    _marker = new QLabel(this);
    _marker->setFont(Fonts::ui(11, QFont::Medium));
    setTextColor(_marker, Colors::blue());
    footerRow->addWidget(_marker);
    _remove = new QToolButton(this);
    _remove->setIconSize(QSize(14, 14));
    _remove->setFixedSize(22, 22);
    _remove->setAutoRaise(true);
    _remove->setCursor(Qt::ArrowCursor);
    accessibility::nameButton(_remove, QStringLiteral("クリップを削除"));
    // Out of the Tab chain: the card's menu offers the same.
    _remove->setFocusPolicy(Qt::NoFocus);
    // The button only forwards removeRequested; removing the clip is left to whoever listens.
    connect(_remove, &QToolButton::clicked, this, &ClipCard::removeRequested);
    footerRow->addWidget(_remove);
    column->addLayout(footerRow);

    setFontSize(fontSize);
    _applyColors();
    _apply();
}

// Equal colours return early, so nothing is recoloured or repainted.
void ClipCard::setReadingColors(const QColor &background, const QColor &text)
{
    if (background == _background && text == _text)
        return;
    _background = background;
    _text = text;
    _applyColors();
}

// A secondary shade derived from the text colour goes to the title, date, footer and remove icon;
// body and memo use the text colour itself. The notice keeps its fixed red.
void ClipCard::_applyColors()
{
    const QColor secondary = Colors::secondaryOn(_text);
    _title->setColor(secondary);
    setTextColor(_clipDate, secondary);
    setTextColor(_body, _text);
    setTextColor(_memoText, _text);
    _footer->setColor(secondary);
    _remove->setIcon(Icons::icon(IconRole::Close, secondary));
    update();
}

void ClipCard::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

void ClipCard::setCurrent(bool current)
{
    if (current == _current)
        return;
    _current = current;
    update();
}

ClipCard::~ClipCard() = default;

// Equal data skips _apply, so an unchanged clip neither relays out nor touches its image load.
void ClipCard::setClip(const ClipItem &clip)
{
    if (clip == _clip)
        return;
    _clip = clip;
    _apply();
}

// The body is compared before setting, which avoids a relayout when it is unchanged. Memo
// visibility follows hasMemo(), not whether the memo text is empty. _describe runs last because it
// reads the labels just filled.
void ClipCard::_apply()
{
    _title->setText(_clip.topicTitle);
    const QString body = clips::cardText(_clip.body);
    if (_body->text() != body)
        _body->setText(body);
    _image->setUrl(_clip.imageUrl.value_or(QString()));
    _memoText->setText(clips::cardText(_clip.memo.value_or(QString())));
    _memo->setVisible(_clip.hasMemo());
    _footer->setText(clips::footerText(_clip));
    _clipDate->setText(clips::clipDateText(_clip));
    _clipDate->setVisible(_clip.clipDate.has_value());
    // The tooltip shows the full local time, to the second, followed by a suffix; a clip without a
    // date gets no tooltip.
    _clipDate->setToolTip(_clip.clipDate ? _clip.clipDate->toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral(" にクリップ")
                                         : QString());
    const QString marker = clips::anchorMarker(_clip);
    _marker->setText(marker);
    _marker->setVisible(!marker.isEmpty());
    _describe();
}

// Read as "No.12 匿名 3分前 ＋1 −0", then the topic, the body, the memo and
// the reply check's notice.
void ClipCard::_describe()
{
    // Built from the labels' current text: the memo line only when hasMemo(), the notice only when
    // it has text and is not hidden.
    QStringList description{_clip.topicTitle, _body->text()};
    if (_clip.hasMemo())
        description << QStringLiteral("メモ: ") + _memoText->text();
    if (!_noticeText->text().isEmpty() && !_notice->isHidden())
        description << _noticeText->text();
    // In the accessible name, the footer's bullet separators become single spaces: "No.12 • 匿名 •
    // 3分前" reads as "No.12 匿名 3分前".
    accessibility::describe(this, _footer->text().replace(QStringLiteral(" \u2022 "), QStringLiteral(" ")),
                            description.join(QLatin1Char('\n')));
}

// Return and keypad Enter open the clip, in a new tab when Control or Meta is held; every other
// key goes to the base class.
void ClipCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit openRequested(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Nothing happens when both the text and the box's visibility already match. isVisibleTo(this)
// keeps that check right even while the card itself is hidden.
void ClipCard::setNotice(const QString &notice)
{
    if (_noticeText->text() == notice && _notice->isVisibleTo(this) == !notice.isEmpty())
        return;
    _noticeText->setText(notice);
    _notice->setVisible(!notice.isEmpty());
    _describe();
}

// Only the spinner changes; the accessible description does not mention the check.
void ClipCard::setChecking(bool checking)
{
    _checking->setVisible(checking);
}

// The size is rounded to whole points (13.5 becomes 14), and only the body follows it; the other
// texts keep their fixed sizes.
void ClipCard::setFontSize(double fontSize)
{
    QFont font = Fonts::ui(qRound(fontSize));
    _body->setFont(font);
}

QString ClipCard::titleText() const { return _title->text(); }
// The getters answer empty for a part hidden relative to the card, so tests see what a reader
// would, even before the card is shown.
QString ClipCard::noticeText() const { return _notice->isVisibleTo(this) ? _noticeText->text() : QString(); }
QString ClipCard::bodyText() const { return _body->text(); }
QString ClipCard::memoText() const { return _memo->isVisibleTo(this) ? _memoText->text() : QString(); }
QString ClipCard::footerText() const { return _footer->text(); }
QString ClipCard::markerText() const { return _marker->isVisibleTo(this) ? _marker->text() : QString(); }
QString ClipCard::clipDateText() const { return _clipDate->isVisibleTo(this) ? _clipDate->text() : QString(); }
bool ClipCard::showsNotice() const { return _notice->isVisibleTo(this); }
bool ClipCard::showsChecking() const { return _checking->isVisibleTo(this); }
bool ClipCard::showsImageBox() const { return _image->isVisibleTo(this); }

// The fill is the background; when pressed, text at 6% over it; when selected, blue at 14% over
// that, with a 2-pixel blue border instead of the 1-pixel border. The 1-pixel inset keeps the
// wider pen from being clipped.
void ClipCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // On the reading background: the card is that background, its border
    // and pressed shade are the reading text colour, faint.
    QColor border = _text;
    border.setAlphaF(0.16f);
    QColor fill = _background;
    if (_pressed) {
        QColor shade = _text;
        shade.setAlphaF(0.06f);
        fill = Colors::over(shade, _background);
    }
    if (_selected) {
        QColor tint = Colors::blue();
        tint.setAlphaF(0.14f);
        fill = Colors::over(tint, fill);
        border = Colors::blue();
    }
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(border, _selected ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
}

// Left and middle presses only mark the card as pressed, and the action waits for release; other
// buttons go to the base class, so a right-click reaches contextMenuEvent.
void ClipCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        _pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The pressed shade always clears. An action fires only if the press began here and the release
// lands inside the card, so dragging off cancels. Middle opens in a new tab; left with Control or
// Shift asks to select, with the keys; plain left opens, in a new tab when Meta is held.
void ClipCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    if (!wasPressed || !rect().contains(event->position().toPoint()))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::MiddleButton)
        emit openRequested(true);
    else if (event->button() == Qt::LeftButton && (mods & (Qt::ControlModifier | Qt::ShiftModifier)))
        emit selectRequested(mods); // as in a file list: Command/Control or Shift chooses
    else if (event->button() == Qt::LeftButton)
        emit openRequested(mods.testFlag(Qt::MetaModifier));
}

// Both a right-click and the keyboard's menu key end here; the card only asks, it builds no menu.
void ClipCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    emit menuRequested();
}
