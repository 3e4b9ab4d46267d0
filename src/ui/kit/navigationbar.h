#pragma once
// The bar at the top of a pushed page: a back button (shown while the page's
// stack can go back), a centred title and trailing buttons. It leaves the
// stack's top inset free above itself so it sits below the caption strip.
#include "ui/kit/icons.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class NavigationStack;
class QHBoxLayout;
class QLabel;
class QToolButton;

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(const QString &title = QString(), QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Replaces the plain title (a title block with a subtitle, for instance).
    void setTitleWidget(QWidget *widget);
    // Text after the back chevron ("戻る"); none by default.
    void setBackText(const QString &text);
    // What the back button does; by default a back request to the stack,
    // which the page's pop guard may refuse.
    void setOnBack(std::function<void()> onBack);
    QToolButton *backButton() const { return _back; }

    // A 44 × 44 point button with a 20-point icon at the trailing end.
    QToolButton *addTrailingButton(IconRole icon, const QString &toolTip, std::function<void()> onClick);
    void addTrailingWidget(QWidget *widget);

    static constexpr int barHeight = 44;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _attach();
    void _update();

    QPointer<NavigationStack> _stack;
    QToolButton *_back;
    QLabel *_title;
    QWidget *_titleWidget = nullptr;
    QHBoxLayout *_trailing;
    std::function<void()> _onBack;
};
