/*
 * Describes each shell section as a TabSpec: an id, a caption, a builder for its screen, and
 * optional reload and archive-search actions that act on the screen the builder made. buildAppTabs
 * lists them in section-bar order. Each action first checks with qobject_cast that the screen is
 * its own kind and does nothing otherwise. SectionPlaceholder is a label-only widget, centred and
 * grey.
 */
#include "ui/shell/appsections.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "storage/settingsservice.h"
#include "ui/clips/clipsscreen.h"
#include "ui/lists/favoritesscreen.h"
#include "ui/lists/searchscreen.h"
#include "ui/lists/topiclistscreen.h"
#include "ui/settings/settingsscreen.h"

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
TabSpec clipsSection()
{
    TabSpec spec;
    spec.id = QStringLiteral("tab_clips");
    spec.label = QStringLiteral("クリップ");
    // A click and a new-tab click both open the topic in a tab, at the clip.
    spec.builderAt = [](const OpenTopicAt &openAt) {
        const ClipOpenAction open = [openAt](const ClipOpenRequest &r) {
            // The clip request becomes a call to openAt at the clip's comment, with no words
            // marked.
            openAt(r.topicId, r.title, r.commentCount, r.postedAt, r.commentNo, {});
        };
        return new ClipsScreen(open, open);
    };
    spec.reload = [](QWidget *screen) {
        if (auto *clipsScreen = qobject_cast<ClipsScreen *>(screen))
            clipsScreen->reload();
    };
    spec.ownNavigation = true; // label management is pushed inside the section
    return spec;
}
TabSpec settings()
{
    TabSpec spec;
    spec.id = QStringLiteral("tab_settings");
    spec.label = QStringLiteral("設定");
    // The OpenTopic argument is ignored; the screen is bound to the shared SettingsService.
    spec.builder = [](const OpenTopic &) { return new SettingsScreen(SettingsService::instance()); };
    spec.ownNavigation = true;
    return spec;
}
TabSpec favorites()
{
    TabSpec spec;
    spec.id = QStringLiteral("tab_favorites");
    spec.label = QStringLiteral("履歴");
    spec.builder = [](const OpenTopic &open) { return new FavoritesScreen(open, open); };
    // The list only; the new-comment check runs from the screen's own button.
    spec.reload = [](QWidget *screen) {
        if (auto *history = qobject_cast<FavoritesScreen *>(screen))
            history->reload();
    };
    return spec;
}
TabSpec search()
{
    TabSpec spec;
    spec.id = QStringLiteral("tab_search");
    spec.label = QStringLiteral("検索");
    spec.builderAt = [](const OpenTopicAt &openAt) {
        const OpenTopic open = [openAt](qint64 id, const QString &title, qint64 count, const QString &postedAt) {
            // Comment number 0 and an empty word list: a plain hit opens at no particular comment
            // with nothing marked.
            openAt(id, title, count, postedAt, 0, {});
        };
        // A hit of the stored archive opens at its comment.
        return new SearchScreen(open, open, openAt);
    };
    // Only the search section sets archiveSearch; for every other section it stays empty.
    spec.archiveSearch = [](QWidget *screen) {
        if (auto *search = qobject_cast<SearchScreen *>(screen))
            search->showArchive();
    };
    spec.ownNavigation = true;
    return spec;
}
} // namespace

QList<TabSpec> buildAppTabs()
{
    // The order here is the order of the section bar. 新着 and 人気 are the same TopicListScreen with
    // a different kind string.
    return {
        topicList("tab_new", QStringLiteral("新着"), QStringLiteral("new")),
        topicList("tab_popular", QStringLiteral("人気"), QStringLiteral("popular")),
        favorites(),
        clipsSection(),
        search(),
        settings(),
    };
}
