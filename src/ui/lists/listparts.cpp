/*
 * Factory functions that build and style the widgets list screens share; each returns a new widget
 * parented to the given parent. setMutedBar is the one function that changes an existing widget,
 * setting its text and visibility from TopicMuteFilter::headerText.
 */
#include "ui/lists/listparts.h"

#include "logic/topicmute.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace listparts {

QLabel *label(const QString &text, int pointSize, const QColor &color, QWidget *parent, QFont::Weight weight)
{
    auto *l = new QLabel(text, parent);
    // Plain text, so a title or query containing markup is shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setFont(Fonts::ui(pointSize, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

QLabel *bigIcon(IconRole role, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // Fixed to the icon size so a layout cannot stretch the label around the pixmap.
    l->setPixmap(Icons::pixmap(role, size, Colors::grey(), l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Fonts::ui(15));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; }")
                         .arg(Colors::css(Colors::blue())));
    return b;
}

QPushButton *mutedBar(QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("mutedTopics"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Fonts::ui(12));
    b->setToolTip(QStringLiteral("クリックで表示／非表示"));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 16px; text-align: left; }")
                         .arg(Colors::css(Colors::secondaryLabel())));
    // Starts hidden; setMutedBar shows it only once headerText gives it a text.
    b->hide();
    return b;
}

void setMutedBar(QPushButton *bar, int muted, bool shown)
{
    const QString text = TopicMuteFilter::headerText(muted, shown);
    bar->setText(text);
    // Visibility depends only on whether headerText returns an empty string for this count and
    // shown flag.
    bar->setVisible(!text.isEmpty());
}

QLineEdit *searchField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(Fonts::ui(15));
    field->setMinimumHeight(34);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 10px; padding: 0 4px; }")
                             .arg(Colors::css(Colors::grey6())));
    // The leading action gets a text as well as the icon, so it carries a name.
    field->addAction(Icons::icon(IconRole::Search, Colors::grey()), QLineEdit::LeadingPosition)->setText(QStringLiteral("検索"));
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace listparts
