/*
 * Builds the archive search pane on an ArchiveSearchState it owns. The field feeds setText and
 * submit, while the scope chips, label bar and order button set the state's filters. The state's
 * changed and progressChanged signals rebuild the result list and the status line. Each result row
 * stores topic, comment number, title, count and time in item data roles, and _open hands these to
 * the OpenHit callback with the result's words. Label names come from api_service::getClipLabels
 * and are cached in _labelNames for the clip lines of hit rows.
 */
#include "ui/lists/archivesearchpane.h"

#include "core/json.h"
#include "logic/clipitem.h"
#include "storage/storageapi.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"
#include "ui/lists/listparts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lumieArchiveUi, "lumie.ui.archive")

namespace {

// Item data roles that _rebuild sets on every result row and _open reads back.
enum Role { TopicRole = Qt::UserRole + 1, NumberRole, TitleRole, CountRole, PostedRole };

// An absent time gives a fixed unread text; otherwise the formatted date and time follow a fixed
// prefix.
QString lastReadText(const std::optional<QDateTime> &when)
{
    return when ? QStringLiteral("最終閲覧 ") + when->toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QStringLiteral("未読");
}

} // namespace

QString ArchiveSearchPane::markedHtml(const QString &text, const QList<std::pair<int, int>> &marks)
{
    // Text from the board stays text: every piece is escaped, the marks are ours.
    const QString mark = QStringLiteral("<b style=\"background-color:%1; color:#000000\">").arg(Colors::css(Colors::get(SystemColor::Yellow, false)));
    QString html;
    int at = 0;
    // Marks are taken in order as [from, to) pairs, and one that starts before the previous end or
    // runs past the text is skipped. For example, "abcdef" with (1,3), (2,4), (4,6) gives a,
    // marked bc, then (2,4) is skipped, then d, marked ef.
    for (const auto &[from, to] : marks) {
        if (from < at || to > text.size())
            continue;
        html += text.mid(at, from - at).toHtmlEscaped() + mark + text.mid(from, to - from).toHtmlEscaped() + QStringLiteral("</b>");
        at = to;
    }
    return html + text.mid(at).toHtmlEscaped();
}

ArchiveSearchPane::ArchiveSearchPane(ArchiveIndex *index, OpenHit open, QWidget *parent)
    : QWidget(parent), _state(index, this), _openHit(std::move(open))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(12, 4, 12, 4);
    topLayout->setSpacing(6);
    _field = listparts::searchField(QStringLiteral("保存済みのコメントを検索"), top);
    _field->setClearButtonEnabled(true);
    // The filter catches Down to move focus into the results (see eventFilter).
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::textChanged, &_state, &ArchiveSearchState::setText);
    connect(_field, &QLineEdit::returnPressed, &_state, &ArchiveSearchState::submit);
    topLayout->addWidget(_field);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const std::pair<ArchiveIndex::Scope, QString> scopes[] = {{ArchiveIndex::Scope::All, QStringLiteral("すべて")},
                                                               {ArchiveIndex::Scope::Clips, QStringLiteral("クリップ")},
                                                               {ArchiveIndex::Scope::Memos, QStringLiteral("メモ")}};
    for (const auto &[scope, name] : scopes) {
        // The scope's value doubles as the chip's label id, which _updateLabels casts back to
        // compare with the state.
        auto *chip = new ClipLabelChip(qint64(scope), name, 0, top);
        chip->setSelectedChip(scope == ArchiveIndex::Scope::All);
        // The init-capture copies the structured binding, which a lambda cannot capture by name
        // before C++20.
        connect(chip, &QAbstractButton::clicked, this, [this, scope = scope] {
            _state.setScope(scope);
            _updateLabels();
        });
        _scopeChips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    _order = listparts::textButton(QStringLiteral("新しい順"), top);
    _order->setFont(Fonts::ui(13));
    _order->setToolTip(QStringLiteral("並び順を切り替え"));
    connect(_order, &QPushButton::clicked, this, [this] {
        // The button shows the order now in effect, flipped between newest and relevance.
        const bool newest = _state.order() == ArchiveIndex::Order::Newest;
        _state.setOrder(newest ? ArchiveIndex::Order::Relevance : ArchiveIndex::Order::Newest);
        _order->setText(newest ? QStringLiteral("関連度順") : QStringLiteral("新しい順"));
    });
    chips->addWidget(_order);
    topLayout->addLayout(chips);
    _scopeKeys = new KeyboardList(top);
    _scopeKeys->setTabOnly(true);
    _scopeKeys->setItems(QList<QWidget *>(_scopeChips.cbegin(), _scopeChips.cend()));
    outer->addWidget(top);

    _labelBar = new ClipLabelBar(this);
    // _updateLabels shows the bar only in the clip scope.
    _labelBar->hide();
    connect(_labelBar, &ClipLabelBar::labelSelected, this, [this](qint64 id) {
        _state.setLabel(id);
        _updateLabels();
    });
    outer->addWidget(_labelBar);

    _status = listparts::label(QString(), 13, Colors::grey(), this);
    _status->setContentsMargins(12, 0, 12, 4);
    _status->setWordWrap(true);
    outer->addWidget(_status);

    // _empty and _results share the stretch, and _rebuild shows only one of them.
    _empty = listparts::label(QString(), 15, Colors::grey(), this);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    outer->addWidget(_empty, 1);

    _results = new QListWidget(this);
    _results->setFrameShape(QFrame::NoFrame);
    _results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _results->setSelectionMode(QAbstractItemView::SingleSelection);
    _results->setWordWrap(true);
    _results->setSpacing(0);
    _results->setAccessibleName(QStringLiteral("保存済みの検索結果"));
    // The row reached by the keys is tinted, not filled with the desktop's
    // strong selection: its grey lines and marked words stay readable.
    QPalette tinted = _results->palette();
    QColor tint = Colors::blue();
    tint.setAlphaF(0.16f);
    // The selection colour becomes 16 % blue over the list's base, and selected text keeps the
    // normal text colour.
    tinted.setColor(QPalette::Highlight, Colors::over(tint, tinted.color(QPalette::Base)));
    tinted.setColor(QPalette::HighlightedText, tinted.color(QPalette::Text));
    _results->setPalette(tinted);
    // Keyboard activation and a single click both open a row.
    connect(_results, &QListWidget::itemActivated, this, &ArchiveSearchPane::_open);
    connect(_results, &QListWidget::itemClicked, this, &ArchiveSearchPane::_open);
    outer->addWidget(_results, 1);

    connect(&_state, &ArchiveSearchState::changed, this, &ArchiveSearchPane::_rebuild);
    connect(&_state, &ArchiveSearchState::progressChanged, this, &ArchiveSearchPane::_updateStatus);
    // A first rebuild sets the prompt and hides the empty list before any search runs.
    _rebuild();
}

void ArchiveSearchPane::focusField()
{
    _field->setFocus(Qt::ShortcutFocusReason);
    // Selecting the text lets typing replace the previous query.
    _field->selectAll();
}

// isVisibleTo measures against the pane, so the text is reported even while the pane itself is not
// shown.
QString ArchiveSearchPane::statusText() const { return _status->isVisibleTo(this) ? _status->text() : QString(); }

void ArchiveSearchPane::_updateLabels()
{
    for (ClipLabelChip *chip : _scopeChips) {
        // The chip that matches the state's scope also becomes the keyboard list's current chip.
        chip->setSelectedChip(ArchiveIndex::Scope(chip->labelId()) == _state.scope());
        if (chip->isSelectedChip())
            _scopeKeys->setCurrent(chip);
    }
    const bool clips = _state.scope() == ArchiveIndex::Scope::Clips;
    _labelBar->setVisible(clips);
    if (!clips)
        return;
    QList<ClipLabelItem> labels;
    try {
        // The leading item, with id −1, is the all-labels choice.
        labels.append(ClipLabelItem{-1, QStringLiteral("すべて"), {}});
        for (const Json &l : api_service::getClipLabels()) {
            const qint64 id = l["id"].get<qint64>();
            QString name = json::toQString(l["name"].get<std::string>());
            // This one label name is left out of the bar and is not added to _labelNames here.
            if (name == QLatin1String("📝マイコメント"))
                continue;
            // Id 0 is the unclassified label and gets a fixed name in both the bar and the cache.
            labels.append(ClipLabelItem{id, id == 0 ? QStringLiteral("未分類") : name, {}});
            _labelNames.insert(id, id == 0 ? QStringLiteral("未分類") : name);
        }
    } catch (const std::exception &e) {
        // On failure the bar still gets the labels read so far, which is at least the leading one.
        qCDebug(lumieArchiveUi) << "⚠️ labels" << e.what();
    }
    _labelBar->setLabels(labels, {}, _state.label());
}

void ArchiveSearchPane::_updateStatus()
{
    QStringList lines;
    const ArchiveIndex::Progress p = _state.progress();
    if (p.rebuilt && !p.complete)
        lines << ArchiveSearchState::rebuiltNote();
    if (const QString progress = ArchiveSearchState::progressText(p); !progress.isEmpty())
        lines << progress;
    const ArchiveIndex::Result &r = _state.result();
    if (r.truncated)
        lines << ArchiveSearchState::truncatedNote();
    // The count needs a query, an answered request (id not 0), no error and at least one hit.
    if (_state.hasQuery() && r.requestId != 0 && r.error.isEmpty() && r.hitCount > 0)
        lines << ArchiveSearchState::countText(r, _state.limit());
    if (!r.error.isEmpty())
        lines << r.error;
    _status->setText(lines.join(QLatin1Char('\n')));
    // With no lines the status row is hidden, so it takes no space.
    _status->setVisible(!lines.isEmpty());
}

void ArchiveSearchPane::_rebuild()
{
    _updateStatus();
    const ArchiveIndex::Result &r = _state.result();
    // The name cache is filled only while it is empty, so a failed fetch leaves it empty and the
    // next rebuild tries again.
    if (_labelNames.isEmpty())
        for (const Json &l : [] {
                 try {
                     return api_service::getClipLabels();
                 } catch (const std::exception &) {
                     return QList<Json>{};
                 }
             }()) {
            const qint64 id = l["id"].get<qint64>();
            _labelNames.insert(id, id == 0 ? QStringLiteral("未分類") : json::toQString(l["name"].get<std::string>()));
        }
    // The current row is remembered before clear() and set again if the new list is long enough.
    const bool keepSelection = _results->currentRow() >= 0;
    const int row = _results->currentRow();
    _results->clear();
    if (!_state.hasQuery()) {
        _empty->setText(QStringLiteral("保存済みのコメント・タイトル・メモから検索します"));
    } else if (r.groups.isEmpty()) {
        // While a search runs and nothing has come back, the text stays blank instead of reporting
        // no match.
        _empty->setText(_state.isSearching() ? QString() : ArchiveSearchState::noMatchText(_state.text().trimmed()));
    }
    _empty->setVisible(r.groups.isEmpty());
    _results->setVisible(!r.groups.isEmpty());
    // Rows are laid out 24 pixels narrower than the viewport, with a minimum of 120; a 400-wide
    // viewport gives 376.
    const int width = std::max(120, _results->viewport()->width() - 24);
    for (const ArchiveIndex::Group &g : r.groups) {
        auto *head = new QListWidgetItem(_results);
        head->setData(TopicRole, g.topicId);
        // A topic row opens at its first hit's comment, or at no comment when it has no hits.
        head->setData(NumberRole, g.hits.isEmpty() ? 0 : g.hits.first().number);
        head->setData(TitleRole, g.title);
        head->setData(CountRole, g.commentCount);
        head->setData(PostedRole, g.postedAt);
        // The row's widget is drawn over it; a screen reader reads these.
        head->setData(Qt::AccessibleTextRole, g.title);
        head->setData(Qt::AccessibleDescriptionRole,
                      QStringLiteral("%1件 ・ ").arg(g.hitCount) + lastReadText(g.lastViewedAt));
        auto *headLabel = new QLabel;
        headLabel->setTextFormat(Qt::RichText);
        headLabel->setAttribute(Qt::WA_TransparentForMouseEvents); // clicks are the row's
        headLabel->setWordWrap(true);
        headLabel->setContentsMargins(12, 10, 12, 4);
        headLabel->setText(QStringLiteral("<span style=\"font-size:15px; font-weight:600\">%1</span><br>"
                                          "<span style=\"color:%2; font-size:12px\">%3件 ・ %4</span>")
                               .arg(g.title.toHtmlEscaped(), Colors::css(Colors::grey()), QString::number(g.hitCount),
                                    lastReadText(g.lastViewedAt)));
        headLabel->setFixedWidth(width);
        headLabel->adjustSize();
        // The fixed width makes the wrapped label report its real height, which becomes the row's
        // height.
        head->setSizeHint(QSize(width, headLabel->sizeHint().height()));
        _results->setItemWidget(head, headLabel);
        for (const ArchiveIndex::Hit &h : g.hits) {
            auto *item = new QListWidgetItem(_results);
            item->setData(TopicRole, h.topicId);
            item->setData(NumberRole, h.number);
            item->setData(TitleRole, g.title);
            item->setData(CountRole, g.commentCount);
            item->setData(PostedRole, g.postedAt);
            QString meta;
            // Number 0 marks a hit in the title. A comment hit shows its No., a marker when it is
            // a memo, then the name and time.
            if (h.number == 0)
                meta = QStringLiteral("タイトル");
            else
                meta = QStringLiteral("No.%1").arg(h.number) + (h.memo ? QStringLiteral(" のメモ") : QString()) + QStringLiteral("　")
                    + h.name + QStringLiteral("　") + h.postedAt;
            QString html = QStringLiteral("<span style=\"color:%1; font-size:12px\">%2</span><br>"
                                          "<span style=\"font-size:14px\">%3</span>")
                               .arg(Colors::css(Colors::grey()), meta.toHtmlEscaped(), markedHtml(h.snippet, h.marks));
            // Only a clipped comment gets the clip line. It holds the label name (unclassified
            // when unknown) and, unless the hit is itself a memo, up to 80 characters of the clip
            // memo.
            if (h.clipped && h.number > 0) {
                QString clip = QStringLiteral("📎 ") + _labelNames.value(h.labelId, QStringLiteral("未分類"));
                if (!h.clipMemo.isEmpty() && !h.memo)
                    clip += QStringLiteral(" — ") + h.clipMemo.left(80);
                html += QStringLiteral("<br><span style=\"color:%1; font-size:12px\">%2</span>")
                            .arg(Colors::css(Colors::orange()), clip.toHtmlEscaped());
            }
            item->setData(Qt::AccessibleTextRole, meta);
            item->setData(Qt::AccessibleDescriptionRole, h.snippet);
            auto *label = new QLabel;
            label->setTextFormat(Qt::RichText);
            // Clicks go through the label to the list row, as on the topic row.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setWordWrap(true);
            label->setContentsMargins(24, 4, 12, 6);
            label->setText(html);
            label->setFixedWidth(width);
            label->adjustSize();
            item->setSizeHint(QSize(width, label->sizeHint().height()));
            _results->setItemWidget(item, label);
        }
    }
    if (keepSelection && row < _results->count())
        _results->setCurrentRow(row);
}

void ArchiveSearchPane::_open(QListWidgetItem *item)
{
    if (!item || !_openHit)
        return;
    // A topic row passes its first hit's number and a hit row passes its own.
    _openHit(item->data(TopicRole).toLongLong(), item->data(TitleRole).toString(), item->data(CountRole).toLongLong(),
             item->data(PostedRole).toString(), item->data(NumberRole).toLongLong(), _state.result().words);
}

bool ArchiveSearchPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && _results->isVisible() && _results->count() > 0) {
            _results->setFocus(Qt::TabFocusReason);
            // Row 0 is a topic row, so row 1 is its first hit; with a single row, that row is
            // taken. Returning true keeps Down from reaching the field.
            _results->setCurrentRow(_results->count() > 1 ? 1 : 0); // the first hit, under its topic row
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
