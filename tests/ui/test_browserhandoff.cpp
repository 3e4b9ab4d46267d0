// Every way an address reaches the browser, through the desktop's URL
// handlers: comment links, link previews, the report form and the topic's web
// page. Web addresses open; anything else never does.
#include "board/boardconfig.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/topicdetailview.h"
#include "demoboard.h"
#include "demoenv.h"
#include "urlrecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "detailviewfixture.h"

using namespace detail_fixture;

namespace {

// Click point for a layout rectangle, rounded to whole pixels.
QPoint centre(const QRectF &r) { return r.center().toPoint(); }

// The tile is sized to width 600 at the height it asks for, so layoutGeometry holds the rectangles
// of its links and previews. It is shown so it can take clicks.
std::unique_ptr<CommentTile> shownTile(const Comment &c)
{
    auto tile = std::make_unique<CommentTile>(c, 16);
    tile->resize(600, tile->heightForWidth(600));
    tile->show();
    return tile;
}

} // namespace

// The demo board and the user directories last for the whole run. Each test function gets fresh
// stores, a fresh URL recorder and the original board config, because some tests replace that
// config.
class TestBrowserHandoff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        // The run's config is kept here so init can restore it after a data row has replaced the
        // shared one.
        _config = testing_support::demoBoardConfig(_board);
    }
    void init()
    {
        ++_round;
        BoardConfig::setShared(_config);
        testing_support::freshStores(_dir, _round, _board);
        // Each test starts with a new recorder; its opened list collects every address handed to
        // the desktop's URL handlers.
        _browser = std::make_unique<UrlRecorder>();
    }
    void cleanup()
    {
        // The view goes before the recorder. Pending deferred deletes then run, so no widget of
        // this test is left for the next one.
        _window.reset();
        _browser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row names the preview's address and the addresses expected to open. The body's link
    // always opens; the preview opens only when it is an https address with a host.
    void commentLinksAndPreviewsOpenOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QList<QUrl>>("expected");
        const QUrl link(QStringLiteral("https://ex.jp/page"));
        QTest::newRow("https preview") << QStringLiteral("https://news.example/a")
                                       << QList<QUrl>{link, QUrl(QStringLiteral("https://news.example/a"))};
        QTest::newRow("javascript preview") << QStringLiteral("javascript:alert(1)") << QList<QUrl>{link};
        QTest::newRow("file preview") << QStringLiteral("file:///etc/hosts") << QList<QUrl>{link};
        QTest::newRow("data preview") << QStringLiteral("data:text/html,<b>x</b>") << QList<QUrl>{link};
        QTest::newRow("preview without host") << QStringLiteral("https:///nohost") << QList<QUrl>{link};
    }
    void commentLinksAndPreviewsOpenOnlyWebAddresses()
    {
        QFETCH(QString, preview);
        QFETCH(QList<QUrl>, expected);
        Comment c;
        c.no = 3;
        c.name = QStringLiteral("匿名");
        c.postedAt = QStringLiteral("2025/01/02 03:04");
        c.body = QStringLiteral("見てね https://ex.jp/page です");
        c.urls = {CommentUrl{preview, QStringLiteral("題"), std::nullopt, std::nullopt}};
        auto tile = shownTile(c);
        const auto &g = tile->layoutGeometry();
        // The body contains exactly one web address, so there is exactly one link rectangle.
        QCOMPARE(g.links().size(), 1);
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(g.links()[0].rect));
        // The preview is clicked only if the layout has one. Either way, only the allowed
        // addresses may reach the recorder.
        if (!g.previews().isEmpty())
            QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(g.previews()[0].rect));
        QCOMPARE(_browser->opened, expected);
    }

    // No browser to open a link with: the reader is told instead of pressing
    // a link that does nothing.
    void aLinkNoBrowserOpensSaysSo()
    {
        // Destroying the recorder leaves no handler installed.
        _browser.reset(); // no handler: the offscreen desktop opens nothing
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        Comment c;
        c.no = 3;
        c.body = QStringLiteral("見てね https://ex.jp/page です");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new NavigationStack(&window);
        layout->addWidget(stack);
        auto *tile = new CommentTile(c, 16);
        // The tile is the root page of a navigation stack, giving the toast a view to appear over.
        stack->setRootPage(tile);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(tile, Qt::LeftButton, {}, centre(tile->layoutGeometry().links()[0].rect));
        // Clicking the link produces exactly one toast, with this text.
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0][0].toString(), QStringLiteral("ブラウザを開けませんでした"));
    }

    void reportFormOpensOnlyAWebAddress_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https form") << QStringLiteral("https://board.example/report?x=1") << true;
        QTest::newRow("javascript form") << QStringLiteral("javascript:alert(document.cookie)") << false;
        QTest::newRow("file form") << QStringLiteral("file:///etc/passwd") << false;
        // An empty form address is expected not to open either.
        QTest::newRow("no form") << QString() << false;
    }
    void reportFormOpensOnlyAWebAddress()
    {
        QFETCH(QString, form);
        QFETCH(bool, opens);
        // A copy of the run's config with only the report form replaced; init puts the original
        // back next round.
        BoardConfig config = _config;
        config.reportFormUrl = form;
        BoardConfig::setShared(config);
        TopicDetailView *v = openView();
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        CommentTile *tile = v->pager().currentPageWidget()->tileForNo(4);
        QVERIFY(tile);
        // A right press and release on the tile opens its action sheet.
        QTest::mousePress(tile, Qt::RightButton, {}, QPoint(40, 10));
        QTest::mouseRelease(tile, Qt::RightButton, {}, QPoint(40, 10));
        QPushButton *hide = nullptr;
        QTRY_VERIFY((hide = sheetButton(QStringLiteral("通報して非表示にする"))));
        hide->click();
        // The comment is hidden whether or not the form opens.
        QTRY_VERIFY(!v->pager().currentPageWidget()->tileForNo(4)); // hidden whatever the form
        if (opens) {
            // The address opened is the form address exactly as configured, query included.
            QTRY_COMPARE(_browser->opened, QList<QUrl>{QUrl(form)});
            QCOMPARE(toasts.size(), 0);
        } else {
            // No dead button: the reader learns the form did not open.
            QTRY_COMPARE(toasts.size(), 1);
            QCOMPARE(toasts[0][0].toString(), QStringLiteral("ブラウザを開けませんでした"));
            QVERIFY(_browser->opened.isEmpty());
        }
    }

    void topicPageOpensOnTheBoardsWebOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("opens");
        // An empty origin keeps the demo board's own web origin.
        QTest::newRow("demo board") << QString() << true;
        // A trailing slash on the origin must not double the slash in the topic address, so this
        // row expects the same address as the demo board row.
        QTest::newRow("origin ending in a slash") << _board.webOrigin() + QStringLiteral("/") << true;
        QTest::newRow("javascript origin") << QStringLiteral("javascript:alert(1)//") << false;
        QTest::newRow("file origin") << QStringLiteral("file:///tmp") << false;
    }
    void topicPageOpensOnTheBoardsWebOrigin()
    {
        QFETCH(QString, origin);
        QFETCH(bool, opens);
        BoardConfig config = _config;
        if (!origin.isEmpty())
            config.webOrigin = origin;
        BoardConfig::setShared(config);
        TopicDetailView *v = openView();
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        v->header()->menuButton()->click();
        QPushButton *browser = nullptr;
        QTRY_VERIFY((browser = sheetButton(QStringLiteral("ブラウザで開く"))));
        browser->click();
        if (opens) {
            // The topic page is <origin>/topics/<id>/ on the demo board's origin, whichever of the
            // two opening rows set it.
            QTRY_COMPARE(_browser->opened,
                         QList<QUrl>{QUrl(QStringLiteral("%1/topics/%2/").arg(_board.webOrigin()).arg(kTopic))});
        } else {
            QTRY_COMPARE(toasts.size(), 1);
            QCOMPARE(toasts[0][0].toString(), QStringLiteral("ブラウザを開けませんでした"));
            QVERIFY(_browser->opened.isEmpty());
        }
    }

private:
    // Stores the topic with 20 comments, opens it in a new ViewWindow and waits up to 10 s for it
    // to settle. If it never settles, qFatal stops the run, so no test clicks into a half-built
    // view.
    TopicDetailView *openView()
    {
        storeTopic(kTopic, 20);
        _window = std::make_unique<ViewWindow>(kTopic, 20);
        TopicDetailView *v = _window->view;
        if (!QTest::qWaitFor([v] { return settled(v); }, 10000))
            qFatal("the topic view did not settle");
        return v;
    }

    QTemporaryDir _dir;
    DemoBoard _board{5};
    BoardConfig _config;
    int _round = 0;
    std::unique_ptr<UrlRecorder> _browser;
    // Reset in cleanup before the recorder, so the view never outlives the recorder it may hand
    // addresses to.
    std::unique_ptr<ViewWindow> _window;
};

QTEST_MAIN(TestBrowserHandoff)
#include "test_browserhandoff.moc"
