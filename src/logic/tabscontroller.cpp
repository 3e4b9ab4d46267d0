/*
 * Keeps the ordered list of open tabs and the active position, capped at eight. Every call that
 * changes either one notifies listeners; refused or no-op calls stay silent.
 */
#include "logic/tabscontroller.h"

#include <algorithm>

bool TabsController::openInNew(const TopicTab &tab)
{
    if (_tabs.size() >= maxTabs)
        return false;
    _tabs.append(tab);
    _activeIndex = int(_tabs.size()) - 1;
    notifyListeners();
    return true;
}

void TabsController::setActive(int index)
{
    if (index < 0 || index >= _tabs.size() || index == _activeIndex)
        return;
    _activeIndex = index;
    notifyListeners();
}

void TabsController::closeTab(int index)
{
    if (index < 0 || index >= _tabs.size())
        return;
    _tabs.removeAt(index);
    // Four tabs: closing 2 activates 1, and closing 0 activates the new first tab. Closing the
    // last remaining tab leaves -1.
    _activeIndex = _tabs.isEmpty() ? -1 : std::clamp(index - 1, 0, int(_tabs.size()) - 1);
    notifyListeners();
}

int TabsController::indexOfTopic(qint64 topicId) const
{
    // Linear scan that returns the first tab of the topic; several tabs may share one, since
    // openInNew does not check.
    for (int i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].topicId == topicId)
            return i;
    return -1;
}
