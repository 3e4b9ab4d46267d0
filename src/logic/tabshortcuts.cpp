/*
 * Keeps one shortcut controller per tab, in step with TabsController's list, and hands out the
 * active tab's set or an idle set that is never bound.
 */
#include "logic/tabshortcuts.h"

TabShortcuts::~TabShortcuts()
{
    for (auto &c : _perTab)
        c->clear();
}

TopicDetailShortcutController *TabShortcuts::openTab(const TopicTab &tab)
{
    // The set is added before opening so it already exists when the tab's listeners are notified;
    // a refused open pops it again.
    _perTab.push_back(std::make_unique<TopicDetailShortcutController>());
    if (!_tabs.openInNew(tab)) {
        _perTab.pop_back();
        return nullptr;
    }
    return _perTab.back().get();
}

void TabShortcuts::closeTab(int index)
{
    if (index < 0 || index >= int(_perTab.size()))
        return;
    _perTab[size_t(index)]->clear();
    // Erased before the tab closes, so listeners woken by closeTab see both lists at the same
    // length.
    _perTab.erase(_perTab.begin() + index);
    _tabs.closeTab(index);
}

TopicDetailShortcutController &TabShortcuts::active()
{
    TopicDetailShortcutController *c = at(_tabs.activeIndex());
    // With no active tab (index -1), commands go to the idle set.
    return c ? *c : _idle;
}

TopicDetailShortcutController *TabShortcuts::at(int index)
{
    if (index < 0 || index >= int(_perTab.size()))
        return nullptr;
    return _perTab[size_t(index)].get();
}
