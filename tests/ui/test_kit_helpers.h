#pragma once
// Small helpers shared by the kit's widget tests: a window holding a root
// navigation stack, and clicks delivered through the window the way a
// pointer would reach them (hit-testing included).
#include "ui/kit/navigationstack.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

struct KitWindow {
    QWidget window;
    NavigationStack *stack = nullptr;
    QLabel *root = nullptr;

    explicit KitWindow(QSize size = QSize(800, 600))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        layout->addWidget(stack);
        root = new QLabel(QStringLiteral("root page"));
        stack->setRootPage(root);
        window.resize(size);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowExposed(&window); }
};

// Clicks at `pos` (window coordinates) through the window.
inline void clickWindowAt(QWidget &window, QPoint pos)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

// Clicks the middle of `target` through its window.
inline void clickOn(QWidget *target)
{
    QWidget *window = target->window();
    clickWindowAt(*window, target->mapTo(window, target->rect().center()));
}

// Types `text` into `field`: Latin text key by key, anything else the way
// an input method commits it (Japanese is composed, not keyed).
inline void typeText(QWidget *field, const QString &text)
{
    QString latin;
    const auto flush = [&] {
        if (!latin.isEmpty())
            QTest::keyClicks(field, latin);
        latin.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            latin += c;
            continue;
        }
        flush();
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(field, &commit);
    }
    flush();
}

inline QPushButton *visibleButton(QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<QPushButton *>();
    for (auto *b : buttons)
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}
