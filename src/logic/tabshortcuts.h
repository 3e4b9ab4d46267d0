#pragma once
#include "logic/tabscontroller.h"
#include "logic/topicdetailshortcutcontroller.h"

#include <memory>
#include <vector>

// The per-tab command sets, kept parallel to the tabs: entry i belongs to tab i.
// Commands always go to the active tab's set, or to an idle set that is never
// bound, so a closed or inactive tab's view receives nothing.
class TabShortcuts {
public:
    explicit TabShortcuts(TabsController &tabs) : _tabs(tabs) {}
    ~TabShortcuts();

    // Adds a fresh set, then opens the tab; returns the set for the tab's view,
    // or null when the tab was refused (8 open).
    TopicDetailShortcutController *openTab(const TopicTab &tab);
    // Clears and drops the tab's set, then closes the tab.
    void closeTab(int index);
    TopicDetailShortcutController &active();
    TopicDetailShortcutController *at(int index);

private:
    TabsController &_tabs;
    std::vector<std::unique_ptr<TopicDetailShortcutController>> _perTab;
    TopicDetailShortcutController _idle;
};
