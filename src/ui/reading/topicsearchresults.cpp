/*
 * Lists search hits as rows of at most two lines. TopicSearchResultModel holds a comment list and
 * the positions of the hits in it, and answers each row with its text or, under NumberRole, the
 * comment number. TopicSearchResultList pairs the model with a delegate that paints equal-height
 * rows with hover and keyboard highlights, a trailing icon and a separator. The list turns clicks
 * and Return into numberActivated, and Up on the first row into leftAtTop. setResults can keep the
 * current row and scroll position when the same query runs over changed comments.
 */
#include "ui/reading/topicsearchresults.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 10;
constexpr int kIcon = 16;

// Two lines at most, the second cut with an ellipsis.
class ResultDelegate : public QStyledItemDelegate {
public:
    ResultDelegate(IconRole icon, QFont font, int rowHeight, QObject *parent)
        : QStyledItemDelegate(parent), _icon(icon), _font(std::move(font)), _rowHeight(rowHeight)
    {
    }
    // Row text colour, set through setTextColor. The hover tint and the icon colour are derived
    // from it.
    QColor text = Colors::label();

    // Every row reports the same height, computed by the list from its font.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, _rowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        p->save();
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(text.red(), text.green(), text.blue(), 18));
        // The keyboard's row: a blue frame that reads on any reading background.
        if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
            QColor tint = Colors::blue();
            tint.setAlphaF(0.12f);
            p->fillRect(r, tint);
            p->setPen(QPen(Colors::blue(), 2));
            p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        }
        const QString s = index.data(Qt::DisplayRole).toString();
        // Leaves room for both paddings, the icon and an 8 px gap. For example, a 320 px row gives
        // 320 - 32 - 16 - 8 = 264 px of text.
        const int textWidth = r.width() - 2 * kPadH - kIcon - 8;
        const QFontMetrics fm(_font);
        QTextLayout layout(s, _font);
        layout.beginLayout();
        QStringList lines;
        // Only two lines are laid out. The second takes the rest of the string from its start and
        // elides it to one line, so longer text ends in an ellipsis.
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
            if (i == 1)
                lines << fm.elidedText(s.mid(line.textStart()), Qt::ElideRight, textWidth);
            else
                lines << s.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        p->setFont(_font);
        p->setPen(text);
        // The row height is two line spacings plus both paddings, so two lines starting kPadV
        // below the top always fit.
        int y = r.top() + kPadV;
        for (const QString &line : std::as_const(lines)) {
            p->drawText(QRect(r.left() + kPadH, y, textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
        // The pixmap is rendered at the device's pixel ratio, so the icon stays sharp on
        // high-density screens.
        const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        p->drawPixmap(QPoint(r.right() - kPadH - kIcon, r.center().y() - kIcon / 2),
                      Icons::pixmap(_icon, kIcon, Colors::secondaryOn(text), dpr));
        p->setPen(QPen(Colors::separator(), 0.5));
        // The half-pixel offset keeps the hairline separator on the row's last pixel row.
        p->drawLine(QPointF(r.left() + kPadH, r.bottom() + 0.5), QPointF(r.right(), r.bottom() + 0.5));
        p->restore();
    }

private:
    IconRole _icon;
    QFont _font;
    int _rowHeight;
};
} // namespace

void TopicSearchResultModel::setResults(const QList<Comment> &comments, const QList<int> &positions)
{
    beginResetModel();
    _comments = comments;
    _positions = positions;
    endResetModel();
}

int TopicSearchResultModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root gets rows.
    return parent.isValid() ? 0 : int(_positions.size());
}

QVariant TopicSearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _positions.size())
        return {};
    // Each row maps through _positions to an index into _comments. The positions must be valid for
    // the comments given with them.
    const Comment &c = _comments.at(_positions.at(index.row()));
    if (role == Qt::DisplayRole) {
        // A non-empty rule from collapsedRule replaces the body with a muted notice. For example,
        // comment 12 with rule X reads "12. ミュートしたコメント（ルール: X）".
        if (const QString rule = collapsedRule ? collapsedRule(c.no) : QString(); !rule.isEmpty())
            return QStringLiteral("%1. ミュートしたコメント（ルール: %2）").arg(c.no).arg(rule);
        return rowText(c);
    }
    if (role == NumberRole)
        return c.no;
    return {};
}

QString TopicSearchResultModel::rowText(const Comment &comment)
{
    QString body = comment.body;
    // CRLF is replaced first so it becomes one space, not two. For example, "a\r\nb" gives "a b".
    body.replace(QLatin1String("\r\n"), QLatin1String(" "));
    body.replace(QLatin1Char('\n'), QLatin1Char(' '));
    body.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("%1. %2").arg(comment.no).arg(body);
}

TopicSearchResultList::TopicSearchResultList(IconRole trailingIcon, int fontPixels, QWidget *parent)
    : QListView(parent), _model(new TopicSearchResultModel(this))
{
    const QFont font = Fonts::ui(fontPixels);
    // For example, with a 20 px line spacing, rows are 2*20 + 2*10 = 60 px high.
    _rowHeight = 2 * QFontMetrics(font).lineSpacing() + 2 * kPadV;
    setItemDelegate(new ResultDelegate(trailingIcon, font, _rowHeight, this));
    setModel(_model);
    // Uniform sizes let the view skip asking each row for its height.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        emit numberActivated(index.data(TopicSearchResultModel::NumberRole).toLongLong());
    });
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("検索結果"));
}

void TopicSearchResultList::enterFromField()
{
    if (count() == 0)
        return;
    // A current row kept from before is reused; otherwise the first row becomes current.
    if (!currentIndex().isValid())
        setCurrentIndex(_model->index(0));
    setFocus(Qt::TabFocusReason);
    scrollTo(currentIndex());
}

void TopicSearchResultList::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (currentIndex().isValid())
            emit numberActivated(currentIndex().data(TopicSearchResultModel::NumberRole).toLongLong());
        event->accept();
        return;
    }
    // row() is -1 with no current row, so Up with nothing current also leaves the list.
    if (plain && event->key() == Qt::Key_Up && currentIndex().row() <= 0) {
        emit leftAtTop();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TopicSearchResultList::setResults(const QList<Comment> &comments, const QList<int> &positions, bool keepPlace)
{
    // The scroll value and the row are read before the model reset, which clears the current
    // index.
    const int place = verticalScrollBar()->value();
    const int row = currentIndex().row();
    _model->setResults(comments, positions);
    // The old row comes back only if it still exists. For example, row 7 with 5 new hits leaves no
    // current row.
    if (keepPlace && row >= 0 && row < count())
        setCurrentIndex(_model->index(row));
    if (keepPlace)
        verticalScrollBar()->setValue(place);
    else
        scrollToTop();
}

int TopicSearchResultList::numberAt(int row) const
{
    // An out-of-range row gives an invalid index, whose empty data reads as 0.
    return _model->index(row).data(TopicSearchResultModel::NumberRole).toLongLong();
}

QString TopicSearchResultList::textAt(int row) const { return _model->index(row).data(Qt::DisplayRole).toString(); }

void TopicSearchResultList::setTextColor(const QColor &color)
{
    // The delegate is the ResultDelegate set in the constructor. The viewport repaint shows the
    // new colour at once.
    static_cast<ResultDelegate *>(itemDelegate())->text = color;
    viewport()->update();
}
