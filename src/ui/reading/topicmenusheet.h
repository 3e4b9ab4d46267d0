#pragma once
// The topic menu: an action sheet without title offering "書き込む",
// "コメントへジャンプ", "コメントを絞り込む", "再読み込み" and "ブラウザで開く",
// and "キャンセル". Each action closes the sheet first, then runs the view's
// input for it.
#include "ui/kit/actionsheet.h"

#include <functional>

struct TopicMenuActions {
    std::function<void()> onCompose;
    std::function<void()> onShowJumpDialog;
    std::function<void()> onShowFilter;
    std::function<void()> onReload;
    std::function<void()> onOpenInBrowser;
};

class TopicMenuSheet : public ActionSheet {
    Q_OBJECT
public:
    explicit TopicMenuSheet(TopicMenuActions actions, QWidget *parent = nullptr);
};
