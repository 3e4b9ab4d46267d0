#include "ui/shell/appsections.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/lists/topiclistscreen.h"

#include <QLabel>
#include <QVBoxLayout>

SectionPlaceholder::SectionPlaceholder(const QString &label, QWidget *parent) : QWidget(parent), _label(label)
{
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(label, this);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Fonts::ui(15));
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, Colors::grey());
    text->setPalette(pal);
    layout->addWidget(text);
}

namespace {
TabSpec placeholder(const char *id, const QString &label, bool ownNavigation = false)
{
    TabSpec spec;
    spec.id = QString::fromLatin1(id);
    spec.label = label;
    spec.builder = [label](const OpenTopic &) { return new SectionPlaceholder(label); };
    spec.ownNavigation = ownNavigation;
    return spec;
}
TabSpec topicList(const char *id, const QString &label, const QString &kind)
{
    TabSpec spec;
    spec.id = QString::fromLatin1(id);
    spec.label = label;
    // A tile's click and its new-tab click both open in a tab.
    spec.builder = [kind](const OpenTopic &open) { return new TopicListScreen(kind, open, open); };
    spec.reload = [](QWidget *screen) {
        if (auto *list = qobject_cast<TopicListScreen *>(screen))
            list->refresh();
    };
    return spec;
}
} // namespace

QList<TabSpec> buildAppTabs()
{
    return {
        topicList("tab_new", QStringLiteral("新着"), QStringLiteral("new")),
        topicList("tab_popular", QStringLiteral("人気"), QStringLiteral("popular")),
        placeholder("tab_favorites", QStringLiteral("履歴")),
        placeholder("tab_clips", QStringLiteral("クリップ")),
        placeholder("tab_search", QStringLiteral("検索"), true),
        placeholder("tab_settings", QStringLiteral("設定"), true),
    };
}
