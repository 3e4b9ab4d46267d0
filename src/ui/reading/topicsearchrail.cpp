/*
 * Builds a fixed-width side panel for searching the loaded comments while they stay in view. The
 * field's text goes both to onQueryChanged and to a local search whose hits fill a result list, or
 * a label when nothing matches. The preset buttons, the page navigator, the close button and the
 * result rows only call the public callbacks, each skipped when unset. The owner pushes state back
 * through setComments, setFilterLevel, setPages and setColors. In the field, Down enters the list,
 * Return and Shift+Return step through hits, and Escape hands focus to the widget holding the
 * rail.
 */
#include "ui/reading/topicsearchrail.h"

#include "logic/topicsearch.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/reading/topicsearchresults.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(Fonts::ui(13, QFont::DemiBold));
    return l;
}

struct Preset {
    CommentFilterLevel level;
    IconRole icon;
    const char16_t *label;
};
// The buttons follow this table's order. Each button stores its icon role, so _stylePresets can
// redraw the icon in the active or idle colour.
const Preset kPresets[] = {
    {CommentFilterLevel::all, IconRole::List, u"すべて"},
    {CommentFilterLevel::positive, IconRole::ThumbUp, u"普通"},
    {CommentFilterLevel::popular, IconRole::Sparkles, u"人気"},
    {CommentFilterLevel::legend, IconRole::Flame, u"伝説"},
};

// Escape in the field hands the keys back to the comments (the field keeps
// Escape while an input method composes).
class RailField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            clearFocus();
            // Focus goes to the field's grandparent, the widget holding the rail. Without that
            // parent chain, the field only loses focus.
            if (QWidget *rail = parentWidget())
                if (QWidget *view = rail->parentWidget())
                    view->setFocus(Qt::ShortcutFocusReason);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};
} // namespace

TopicSearchRail::TopicSearchRail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topicSearchRail"));
    setFixedWidth(railWidth);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    _heading = new QLabel(QStringLiteral("検索サイドレール"), this);
    _heading->setFont(Fonts::ui(16, QFont::Bold));
    header->addWidget(_heading, 1);
    _close = new QToolButton(this);
    _close->setIcon(Icons::icon(IconRole::ClearFilled, Colors::grey()));
    _close->setIconSize(QSize(22, 22));
    _close->setAutoRaise(true);
    _close->setCursor(Qt::PointingHandCursor);
    _close->setToolTip(QStringLiteral("閉じる"));
    _close->setAccessibleName(QStringLiteral("検索サイドレールを閉じる"));
    connect(_close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    header->addWidget(_close);
    column->addLayout(header);

    _field = new RailField(this);
    _field->setPlaceholderText(QStringLiteral("キーワード / No"));
    _field->setClearButtonEnabled(true);
    _field->setFont(Fonts::ui(14));
    connect(_field, &QLineEdit::textChanged, this, &TopicSearchRail::_onTextChanged);
    _field->installEventFilter(this);
    _field->setAccessibleName(QStringLiteral("トピ内検索"));
    column->addWidget(_field);

    _titles << sectionTitle(QStringLiteral("フィルタプリセット"), this);
    column->addWidget(_titles.last());
    auto *presets = new QHBoxLayout;
    presets->setSpacing(8);
    for (const Preset &p : kPresets) {
        auto *b = new QPushButton(QString::fromUtf16(p.label), this);
        b->setFont(Fonts::ui(12));
        b->setIconSize(QSize(16, 16));
        b->setCursor(Qt::PointingHandCursor);
        // Stored as an int property and read back by _stylePresets whenever the colours change.
        b->setProperty("iconRole", int(p.icon));
        const CommentFilterLevel level = p.level;
        connect(b, &QPushButton::clicked, this, [this, level] {
            if (onFilterChanged)
                onFilterChanged(level); // the active one too: it shows its toast
        });
        presets->addWidget(b);
        // _presets keeps the table order, and presetButton scans it linearly, returning null for a
        // level with no button.
        _presets.append({p.level, b});
    }
    presets->addStretch(1);
    column->addLayout(presets);

    _titles << sectionTitle(QStringLiteral("ミニマップ"), this);
    column->addWidget(_titles.last());
    auto *map = new QFrame(this);
    map->setObjectName(QStringLiteral("miniMap"));
    auto *mapColumn = new QVBoxLayout(map);
    mapColumn->setContentsMargins(12, 10, 12, 10);
    _pageLabel = new QLabel(map);
    _pageLabel->setFont(Fonts::ui(12));
    mapColumn->addWidget(_pageLabel);
    auto *mapButtons = new QHBoxLayout;
    _prev = new QPushButton(QStringLiteral("前へ"), map);
    _next = new QPushButton(QStringLiteral("次へ"), map);
    for (QPushButton *b : {_prev, _next}) {
        b->setCursor(Qt::PointingHandCursor);
        mapButtons->addWidget(b, 1);
    }
    connect(_prev, &QPushButton::clicked, this, [this] {
        if (onPrevPage)
            onPrevPage();
    });
    connect(_next, &QPushButton::clicked, this, [this] {
        if (onNextPage)
            onNextPage();
    });
    mapColumn->addLayout(mapButtons);
    column->addWidget(map);

    _titles << sectionTitle(QStringLiteral("検索結果"), this);
    column->addWidget(_titles.last());
    auto *resultArea = new QWidget(this);
    _resultStack = new QStackedLayout(resultArea);
    _results = new TopicSearchResultList(IconRole::MapPin, 13, resultArea);
    connect(_results, &TopicSearchResultList::numberActivated, this, [this](qint64 no) {
        if (onJump)
            onJump(no); // the rail stays open
    });
    connect(_results, &TopicSearchResultList::leftAtTop, this, [this] { _field->setFocus(Qt::BacktabFocusReason); });
    _resultStack->addWidget(_results);
    _empty = new QLabel(resultArea);
    _empty->setFont(Fonts::ui(13));
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _empty->setWordWrap(true);
    _resultStack->addWidget(_empty);
    column->addWidget(resultArea, 1);

    // Starts at "ページ 0 / 0" with both buttons off, the default colours, and a search over the
    // empty field.
    setPages(0, 0, false, false);
    setColors(Colors::background(), Colors::label());
    _search();
}

QPushButton *TopicSearchRail::presetButton(CommentFilterLevel level) const
{
    for (const auto &[l, b] : _presets)
        if (l == level)
            return b;
    return nullptr;
}

void TopicSearchRail::setComments(const QList<Comment> &comments, quint64 revision)
{
    // The list is always stored, but the search reruns only when the revision differs and the
    // field holds text. An unchanged revision leaves the shown results as they were.
    const bool replaced = revision != _revision;
    _comments = comments;
    _revision = revision;
    if (replaced && !_field->text().isEmpty())
        _search(true);
}

void TopicSearchRail::setFilterLevel(CommentFilterLevel level)
{
    _level = level;
    _stylePresets();
}

void TopicSearchRail::setPages(int currentPage, int pageCount, bool hasPrev, bool hasNext)
{
    // The zero-based page is shown one-based, and with no pages the label reads 0 / 0 rather than
    // 1 / 0. For example, (2, 5) shows ページ 3 / 5.
    _pageLabel->setText(QStringLiteral("ページ %1 / %2").arg(pageCount == 0 ? 0 : currentPage + 1).arg(pageCount));
    _prev->setEnabled(hasPrev);
    _next->setEnabled(hasNext);
}

void TopicSearchRail::setColors(const QColor &background, const QColor &text)
{
    // Nothing is restyled when both colours are unchanged, so repeated calls don't rebuild the
    // style sheets.
    if (_text == text && palette().color(QPalette::Window) == background)
        return;
    _text = text;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    // The map's box is a faint shade of the reading text over the reading
    // background: on black a light box would wash the light text out.
    QColor shade = text;
    shade.setAlphaF(0.08f);
    // The mini-map frame is reached as _pageLabel's parent, the QFrame built in the constructor.
    _pageLabel->parentWidget()->setStyleSheet(QStringLiteral("QFrame#miniMap{background:%1;border-radius:12px;}")
                                                  .arg(Colors::css(Colors::over(shade, background))));
    _pageLabel->setStyleSheet(QStringLiteral("color:%1;").arg(Colors::css(text)));
    _empty->setStyleSheet(QStringLiteral("color:%1;").arg(Colors::css(Colors::secondaryOn(text))));
    _results->setTextColor(text);
    _stylePresets();
}

void TopicSearchRail::_stylePresets()
{
    for (const auto &[level, b] : std::as_const(_presets)) {
        const bool active = level == _level;
        // The active preset is white on blue and the others black on a fixed light grey, whatever
        // the reading background.
        const QColor fg = active ? QColor(Qt::white) : QColor(Qt::black);
        b->setIcon(Icons::icon(IconRole(b->property("iconRole").toInt()), fg));
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:5px 8px;}")
                             .arg(Colors::css(active ? Colors::blue() : QColor(0xE5, 0xE5, 0xEA)), Colors::css(fg)));
    }
}

bool TopicSearchRail::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the field are handled here; everything else goes to QWidget's filter.
    if (watched != _field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    // Down needs a non-empty list; with none, the field keeps the key.
    if (key->key() == Qt::Key_Down && mods == Qt::NoModifier && _results->count() > 0) {
        _results->enterFromField();
        return true;
    }
    // Plain or Shift Return is always consumed, even with no onStepHit set, so it never reaches
    // the field. Other modifier combinations pass through.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (onStepHit)
            onStepHit(mods == Qt::ShiftModifier ? -1 : 1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TopicSearchRail::_onTextChanged(const QString &text)
{
    if (onQueryChanged)
        onQueryChanged(text); // the view trims it
    // Every edit starts a fresh search scrolled to the top; only setComments keeps the list's
    // place.
    _search();
}

void TopicSearchRail::_search(bool keepPlace)
{
    const QString text = _field->text();
    const QList<int> found = topic_search::matchingPositions(_comments, text);
    _results->setResults(_comments, found, keepPlace);
    if (!found.isEmpty()) {
        _resultStack->setCurrentWidget(_results);
        return;
    }
    // With no hits, the label tells an empty field apart from a query that found nothing.
    _empty->setText(text.isEmpty() ? QStringLiteral("検索キーワードを入力してください") : QStringLiteral("見つかりませんでした"));
    _resultStack->setCurrentWidget(_empty);
}
