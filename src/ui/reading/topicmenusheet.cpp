#include "ui/reading/topicmenusheet.h"

TopicMenuSheet::TopicMenuSheet(TopicMenuActions actions, QWidget *parent) : ActionSheet(QString(), QString(), parent)
{
    addAction(QStringLiteral("書き込む"), std::move(actions.onCompose));
    addAction(QStringLiteral("コメントへジャンプ"), std::move(actions.onShowJumpDialog));
    addAction(QStringLiteral("コメントを絞り込む"), std::move(actions.onShowFilter));
    addAction(QStringLiteral("再読み込み"), std::move(actions.onReload));
    addAction(QStringLiteral("ブラウザで開く"), std::move(actions.onOpenInBrowser));
    setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
}
