#pragma once
// The reading view's parts without the view: a window whose navigation stack
// holds a plain page, a controller over a stored topic, the displayed
// comments, and the pager and the return to a comment wired as the view
// wires them, with every request a part makes of the view recorded.
#include "logic/displayedcomments.h"
#include "storage/appdatabase.h"
#include "ui/kit/apptoast.h"
#include "logic/topicdetailcontroller.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/readingcontext.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicpager.h"
#include "demoenv.h"
#include "detailviewfixture.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace parts_fixture {

using detail_fixture::kTopic;
using detail_fixture::storeTopic;

// Every parts test: a temporary profile per test function, the demo board,
// toasts shown at once and recorded.
class PartsTest : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;
    QStringList _toasts;

    // The board configuration the tests run with.
    virtual BoardConfig boardConfig() { return testing_support::demoBoardConfig(_board); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        BoardConfig::setShared(boardConfig());
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
    }
    void init()
    {
        testing_support::freshStores(_dir, ++_round, _board);
        _toasts.clear();
    }
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }
};

struct PartsWindow {
    QWidget window;
    NavigationStack *stack = nullptr;
    QWidget *view = nullptr; // what sheets and toasts are shown over
    std::shared_ptr<TopicDetailController> controller;
    DisplayedComments displayed;
    std::shared_ptr<bool> aliveToken = std::make_shared<bool>(true);
    TopicPager *pager = nullptr;
    CommentReturn *returner = nullptr;
    // What the parts asked of the view.
    int redraws = 0;
    QList<int> savedPages;
    int ensureAllCalls = 0;
    std::function<void(CommentTile *)> tileSetup;

    PartsWindow(qint64 topicId, int count, QSize size = QSize(480, 720))
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        l->addWidget(stack);
        view = new QWidget;
        auto *vl = new QVBoxLayout(view);
        vl->setContentsMargins(0, 0, 0, 0);
        auto *area = new QWidget(view);
        vl->addWidget(area);
        stack->setRootPage(view);
        controller = TopicDetailController::create(topicId, QStringLiteral("猫の話"), count,
                                                   QStringLiteral("2025/01/10 21:00"), true);

        TopicPager::Hooks hooks;
        hooks.restoring = [this] { return returner->restoring(); };
        hooks.setupTile = [this](CommentTile *tile) {
            if (tileSetup)
                tileSetup(tile);
        };
        hooks.savePosition = [this](int page) {
            savedPages << page;
            returner->savePosition(page);
        };
        pager = new TopicPager(context(), std::move(hooks), {}, area);
        auto *strip = pager->strip();
        area->installEventFilter(new ResizeFollower(area, strip));
        CommentReturn::Hooks returnHooks;
        returnHooks.ensureAllFilterThen = [this](std::function<void()> action) { ensureAllFilterThen(std::move(action)); };
        returner = new CommentReturn(context(), std::move(returnHooks), *pager, {}, view);
        window.resize(size);
        window.show();
    }
    ~PartsWindow()
    {
        aliveToken.reset();
        pager->clearPages();
        controller->dispose();
    }

    ReadingContext context()
    {
        ReadingContext c;
        c.controller = controller;
        c.displayed = &displayed;
        c.view = view;
        c.alive = [alive = std::weak_ptr<bool>(aliveToken)] { return !alive.expired(); };
        c.redraw = [this] { redraw(); };
        return c;
    }

    // What the view does when a part needs every comment shown.
    void ensureAllFilterThen(std::function<void()> action)
    {
        ++ensureAllCalls;
        if (displayed.filter() == CommentFilterLevel::all) {
            action();
            return;
        }
        displayed.setFilter(CommentFilterLevel::all);
        pager->setCurrentPage(0);
        redraw();
        pager->jumpStripTo(0);
        QTimer::singleShot(0, view, std::move(action));
    }

    // What the view's redraw does for the pages.
    void redraw()
    {
        ++redraws;
        displayed.update(controller->comments(), controller->commentsRevision());
        pager->refresh();
    }

    // Loaded from the store and the first page laid out.
    bool load()
    {
        QCoro::waitFor(controller->init());
        redraw();
        return QTest::qWaitFor([this] {
            TopicDetailPage *p = pager->currentPageWidget();
            return p && p->isLaidOut() && p->width() > 300;
        }, 5000);
    }

    bool quiet() const
    {
        TopicDetailPage *p = pager->currentPageWidget();
        return !returner->restoring() && !pager->strip()->isAnimating() && p && p->isLaidOut()
               && !p->isScrollAnimating();
    }

    int firstVisibleNo() const { return detail_fixture::firstVisibleNo(pager->currentPageWidget()); }

private:
    // The strip fills the area, as the view places it.
    struct ResizeFollower : QObject {
        QWidget *strip;
        ResizeFollower(QObject *parent, QWidget *s) : QObject(parent), strip(s) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                strip->setGeometry(static_cast<QWidget *>(watched)->rect());
            return false;
        }
    };
};

} // namespace parts_fixture
