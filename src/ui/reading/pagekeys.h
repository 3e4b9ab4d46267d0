#pragma once
// A full page's own keys. In a tab the shell routes the same keys through the
// tab's command set; a full page answers them itself. A key is claimed at
// ShortcutOverride, so a window shortcut with the same keys never fires while
// the page holds the focus (two live shortcuts would fire neither).
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

class PageKeys : public QObject {
public:
    using Action = std::function<void()>;
    // Watches `view`'s key events for its lifetime.
    PageKeys(QWidget *view, std::vector<std::pair<QKeySequence, Action>> keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<std::pair<QKeySequence, Action>> _keys;
};
