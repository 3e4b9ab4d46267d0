/*
 * Keeps one stacked pane per open topic tab, keyed by topic id, plus a grey empty label shown when
 * no tab is active. sync drops the panes of topics no longer among the tabs and passes changed tab
 * data to the updater for the panes it keeps. It then builds panes for new tabs through the
 * factory, each with the shortcut set for its position, and raises the active pane. Until
 * setPaneFactory is called, a new tab gets a placeholder with its title and a spinner.
 */
#include "ui/shell/topicarea.h"

#include "ui/kit/appspinner.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QSet>
#include <QVBoxLayout>

TopicTabPlaceholder::TopicTabPlaceholder(const TopicTab &tab, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *title = new QLabel(tab.title, this);
    title->setTextFormat(Qt::PlainText); // the board's title, never markup
    title->setObjectName(QStringLiteral("topicTitle"));
    title->setFont(Fonts::ui(17, QFont::DemiBold));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(new AppSpinner(32, true, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

TopicArea::TopicArea(QWidget *parent) : QStackedWidget(parent), _empty(new QLabel(emptyText(), this))
{
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setFont(Fonts::ui(15));
    QPalette pal = _empty->palette();
    pal.setColor(QPalette::WindowText, Colors::grey());
    _empty->setPalette(pal);
    addWidget(_empty);
    // The default factory ignores the shortcut set, so the placeholder binds no commands.
    _factory = [](const TopicTab &tab, TopicDetailShortcutController &) { return new TopicTabPlaceholder(tab); };
}

QString TopicArea::emptyText()
{
    return QStringLiteral("トピックを選択してください");
}

void TopicArea::sync(const QList<TopicTab> &tabs, int activeIndex,
                     const std::function<TopicDetailShortcutController *(int)> &shortcutsAt)
{
    // Ids of the tabs now open. Two tabs with the same topic id collapse into one entry here and
    // share one pane.
    QSet<qint64> open;
    for (const TopicTab &tab : tabs)
        open.insert(tab.topicId);
    for (auto it = _panes.begin(); it != _panes.end();) {
        if (!open.contains(it.key())) {
            if (QWidget *pane = it.value()) {
                removeWidget(pane);
                // The pane is taken out of the stack at once but deleted only on a later event
                // loop pass.
                pane->deleteLater();
            }
            // The remembered tab data goes with the pane, so a topic opened again later is built
            // fresh instead of compared against stale data.
            _shownTabs.remove(it.key());
            it = _panes.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < tabs.size(); ++i) {
        const TopicTab &tab = tabs[i];
        if (QWidget *pane = _panes.value(tab.topicId)) {
            // The updater runs only when the tab differs from what the pane last got, for example
            // a topic opened again with a higher comment count. The new data is remembered even
            // when no updater is set.
            if (_shownTabs.value(tab.topicId) != tab) {
                _shownTabs.insert(tab.topicId, tab);
                if (_updater)
                    _updater(pane, tab);
            }
            continue;
        }
        TopicDetailShortcutController *shortcuts = shortcutsAt(i);
        // A tab with no shortcut set yet gets no pane. A later sync tries again, and until then,
        // if that tab is active, the empty label is shown.
        if (!shortcuts)
            continue;
        QWidget *pane = _factory(tab, *shortcuts);
        pane->setObjectName(QStringLiteral("topicPane_%1").arg(tab.topicId));
        addWidget(pane);
        _panes.insert(tab.topicId, pane);
        _shownTabs.insert(tab.topicId, tab);
    }
    // An activeIndex outside the list, such as -1 when no tab is open, shows the empty label.
    QWidget *active = (activeIndex >= 0 && activeIndex < tabs.size()) ? _panes.value(tabs[activeIndex].topicId) : nullptr;
    setCurrentWidget(active ? active : _empty);
}
