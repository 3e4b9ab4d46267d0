// Mute rules where the reader is, offscreen: a name muted from a comment
// collapses its comments in every open view at once (numbers kept, a click
// opens one, a clip is never hidden), the anchor preview, the reply list and
// the in-topic search hits say the rule; a title rule empties 新着 of its
// topic with "1件をミュート中"; 設定 → ミュート adds, refuses, tests, imports.
#include "board/boardconfig.h"
#include "core/errors.h"
#include "logic/muterules.h"
#include "storage/cacheservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/popoverpage.h"
#include "ui/kit/bottomsheet.h"
#include "ui/lists/topiclistscreen.h"
#include "ui/lists/topictile.h"
#include "ui/reading/anchorpreview.h"
#include "ui/reading/replylist.h"
#include "ui/reading/intopicsearch.h"
#include "ui/reading/topicsearchrail.h"
#include "ui/reading/topicsearchresults.h"
#include "ui/settings/muteruledialog.h"
#include "ui/settings/mutesettingspage.h"
#include "core/json.h"
#include "demoboard.h"
#include "demoenv.h"
#include "detailviewfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace detail_fixture;

namespace {

// 120 comments; every tenth from 3 on is by 荒らし; 5 answers 3; 3 is answered by 5.
void storeNamedTopic(qint64 topicId)
{
    // All 120 rows go into one list so a single upsertComments call stores them; no % 10 == 3
    // gives the name 荒らし to 3, 13, 23 … 113, twelve comments in all.
    QList<CommentsCompanion> rows;
    for (int no = 1; no <= 120; ++no) {
        CommentsCompanion c;
        c.topicId = topicId;
        c.number = no;
        c.name = no % 10 == 3 ? QStringLiteral("荒らし") : QStringLiteral("匿名");
        // Minutes run 10 + no % 50, so they wrap: no 3 and no 53 both get 21:13, and timestamps
        // are not unique.
        c.postedAt = QStringLiteral("2025/01/10 21:%1").arg(10 + no % 50);
        // Each body holds its own number, so コメント13です matches only comment 13, because in 113's
        // body 113 follows コメント, not 13. Likewise コメント5です matches only comment 5.
        c.body = QStringLiteral("コメント%1です。今日はいい天気ですね。").arg(no);
        // Both sides of the link are written: 5 lists 3 as an anchor and 3 lists 5 as a reverse
        // anchor, so the preview and reply checks need no derived links.
        if (no == 5)
            c.anchors = QList<qint64>{3};
        if (no == 3)
            c.reverseAnchors = QList<qint64>{5};
        rows.append(std::move(c));
    }
    AppDatabase::shared().upsertComments(rows);
}

// Returns the first visible widget of type T among all application widgets, or nullptr. Hidden
// leftovers of earlier steps are skipped, but if two are visible, allWidgets' order decides which
// one comes back.
template <class T>
T *shown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// A press and release at the same point, by default (20, 10) inside the widget.
void click(QWidget *w, QPoint at = QPoint(20, 10))
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Only kind and text are set; every other field keeps MuteRule's defaults.
MuteRule nameRule(const QString &name)
{
    MuteRule r;
    r.kind = MuteKind::name;
    r.text = name;
    return r;
}

} // namespace

class TestMute : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every store, rules file and export in these tests lives under this temporary directory.
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        // listen(0) asks for any free port; a zero result means the demo board did not start.
        QVERIFY(_board.listen(0) != 0);
        BoardConfig::setShared(testing_support::demoBoardConfig(_board));
        // The toast sleeper becomes a coroutine that returns at once, so shown toasts never wait
        // real time.
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        // Every toast message is appended to _toasts for the checks; init clears it each round.
        connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
    }
    void init()
    {
        // _round numbers each test's files, so no test reads another's stores or rules file.
        ++_round;
        testing_support::freshStores(_dir, _round, _board);
        _rulesPath = _dir.filePath(QStringLiteral("mute%1.json").arg(_round));
        // A new rules file per round; setShared points every view built afterwards at this
        // instance.
        _rules = std::make_unique<MuteRules>(MuteStore(_rulesPath));
        MuteRules::setShared(_rules.get());
        _toasts.clear();
        storeNamedTopic(kTopic);
    }
    void cleanup()
    {
        // Widgets queued with deleteLater are destroyed before _rules is reset, while the rules
        // object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _rules.reset();
    }
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void nameMutedFromACommentCollapsesEveryOpenView()
    {
        // Two windows on the same topic show that one rule change reaches both views.
        ViewWindow first(kTopic, 120);
        ViewWindow second(kTopic, 120);
        QTRY_VERIFY(settled(first.view));
        QTRY_VERIFY(settled(second.view));
        TopicDetailPage *page = first.view->pager().currentPageWidget();
        // Kept to show after muting that every view still lists the same comment numbers.
        const QList<qint64> numbers = page->numbers();
        CommentTile *three = page->tileForNo(3);
        QVERIFY(three && !three->isCollapsed());

        // Right-click: the comment's sheet, "この名前をミュート".
        QTest::mousePress(three, Qt::RightButton, {}, QPoint(20, 10));
        QPushButton *mute = sheetButton(QStringLiteral("この名前をミュート"));
        QVERIFY(mute);
        mute->click();
        // Exactly one rule comes from the sheet, and the toast names it.
        QCOMPARE(_rules->rules().size(), 1);
        QVERIFY(_toasts.contains(QStringLiteral("名前「荒らし」をミュートしました")));

        for (ViewWindow *w : {&first, &second}) {
            TopicDetailPage *p = w->view->pager().currentPageWidget();
            QCOMPARE(p->numbers(), numbers); // nothing removed: numbers, pages and counts stay
            // 3, 13 and 93 all have no % 10 == 3, so all are by 荒らし; 4 is by 匿名 and must stay
            // open.
            for (int no : {3, 13, 93}) {
                CommentTile *t = p->tileForNo(no);
                QVERIFY(t->isCollapsed());
                QCOMPARE(t->layoutGeometry().collapsedText(),
                         QStringLiteral("No.%1  ミュートしたコメント（ルール: 名前「荒らし」）").arg(no));
                // Each collapsed tile is shorter than its unmuted neighbour no + 1 (4, 14, 94).
                QVERIFY(t->height() < p->tileForNo(no + 1)->height());
            }
            QVERIFY(!p->tileForNo(4)->isCollapsed());
        }

        // A click opens one comment in its view only.
        click(first.view->pager().currentPageWidget()->tileForNo(13));
        QTRY_VERIFY(!first.view->pager().currentPageWidget()->tileForNo(13)->isCollapsed());
        QVERIFY(first.view->pager().currentPageWidget()->tileForNo(13)->hasMuteMark());
        QVERIFY(second.view->pager().currentPageWidget()->tileForNo(13)->isCollapsed());

        // A clip is never hidden: it shows with the mute mark.
        const Comment twentyThree = *first.view->controller().getCommentByNo(23);
        first.view->actions().toggleClip(twentyThree);
        CommentTile *clipped = first.view->pager().currentPageWidget()->tileForNo(23);
        QVERIFY(!clipped->isCollapsed());
        QVERIFY(clipped->hasMuteMark());

        // Switched off from anywhere: every view opens at once.
        _rules->setEnabled(_rules->rules().first().id, false);
        QVERIFY(!second.view->pager().currentPageWidget()->tileForNo(3)->isCollapsed());
        // Twelve comments carry the name and two views showed them, so the rule's hit count must
        // have reached at least 10.
        QVERIFY(_rules->rules().first().hits >= 10);
    }

    void previewRepliesAndSearchHitsNameTheRule()
    {
        // The rule exists before the view opens, so the page is built with it already applying.
        _rules->add(nameRule(QStringLiteral("荒らし")));
        ViewWindow w(kTopic, 120);
        w.window.resize(1000, 720);
        QTRY_VERIFY(settled(w.view));
        TopicDetailPage *page = w.view->pager().currentPageWidget();

        // The anchor preview of 5's chip >>3.
        CommentTile *five = page->tileForNo(5);
        // 5's only anchor is >>3, giving exactly one chip; pressing its centre opens the preview
        // of 3.
        const auto chips = five->layoutGeometry().chips();
        QCOMPARE(chips.size(), 1);
        QTest::mousePress(five, Qt::LeftButton, {}, chips[0].rect.center().toPoint());
        auto *popover = shown<PopoverPage>();
        QVERIFY(popover);
        // The preview of 3 starts collapsed; its openMuted button names the rule and, when
        // clicked, unfolds the preview in place.
        auto *preview = qobject_cast<AnchorPreviewSheet *>(popover->content());
        QVERIFY(preview && preview->isCollapsed());
        auto *line = preview->findChild<QPushButton *>(QStringLiteral("openMuted"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("ミュートしたコメント（ルール: 名前「荒らし」）"));
        line->click();
        QVERIFY(!preview->isCollapsed());
        popover->dismiss();

        // The replies to 3 with the switch on: 5 answers a muted comment.
        _rules->setMuteReplies(true);
        QVERIFY(page->tileForNo(5)->isCollapsed());
        _rules->setMuteReplies(false);
        QVERIFY(!page->tileForNo(5)->isCollapsed());
        // A second rule with only its text set, leaving kind and target at their defaults; it
        // matches 5's body.
        _rules->add([] {
            MuteRule r;
            r.text = QStringLiteral("コメント5です");
            return r;
        }());
        // The reply list has the single tile for 5, collapsed by the body rule; a click opens it
        // inside the sheet.
        w.view->actions().showReplies({5});
        auto *replies = shown<ReplyListSheet>();
        QVERIFY(replies);
        QCOMPARE(replies->tiles().size(), 1);
        QVERIFY(replies->tiles()[0]->isCollapsed());
        click(replies->tiles()[0]);
        QVERIFY(!replies->tiles()[0]->isCollapsed());
        ModalPage::dismissEnclosing(replies);

        // In-topic search: a hit by 荒らし names the rule instead of its body.
        w.view->search().toggle();
        QTRY_VERIFY(w.view->search().rail());
        // Only comment 13's body contains this text, and 13 is by 荒らし, so its one hit shows "13. "
        // followed by the rule instead of the body.
        w.view->search().rail()->field()->setText(QStringLiteral("コメント13です"));
        auto *results = w.view->search().rail()->results();
        QTRY_COMPARE(results->count(), 1);
        QCOMPARE(results->textAt(0), QStringLiteral("13. ミュートしたコメント（ルール: 名前「荒らし」）"));
    }

    void titleRuleHidesATopicFromTheNewList()
    {
        // Seeds the cached list topics_new with two topics for the "new" screen to read. The rule
        // text ﾈﾀﾊﾞﾚ is the half-width form of the katakana in topic 1's title, so the match must
        // ignore character width.
        CacheService::saveList(QStringLiteral("topics_new"),
                               json::parse(QByteArrayLiteral(
                                   R"([{"id":1,"title":"【悲報】ネタバレ注意","comments":5,"posted_at":"","thumb":null},)"
                                   R"({"id":2,"title":"猫の話","comments":3,"posted_at":"","thumb":null}])")));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new NavigationStack(&window);
        layout->addWidget(stack);
        auto *screen = new TopicListScreen(QStringLiteral("new"));
        stack->setRootPage(screen);
        window.resize(420, 700);
        window.show();
        // Before any rule, both topics show and the muted bar is hidden.
        QCOMPARE(screen->tiles().size(), 2);
        QVERIFY(screen->mutedBar()->isHidden());

        MuteRule rule;
        rule.text = QStringLiteral("ﾈﾀﾊﾞﾚ");
        rule.target = MuteTarget::titles;
        _rules->add(rule);
        // Adding the rule updates the open screen at once: one tile left, and the bar counts one
        // hidden topic.
        QCOMPARE(screen->tiles().size(), 1);
        QCOMPARE(screen->tiles()[0]->titleText(), QStringLiteral("猫の話"));
        QVERIFY(!screen->mutedBar()->isHidden());
        QCOMPARE(screen->mutedBar()->text(), QStringLiteral("1件をミュート中"));
        // Clicking the bar brings the hidden topic back, giving two tiles again.
        screen->mutedBar()->click();
        QCOMPARE(screen->tiles().size(), 2);

        // The tile's own sheet offers a title rule with the title filled in.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), screen->tiles()[1]->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(screen->tiles()[1], &menu);
        QPushButton *entry = sheetButton(QStringLiteral("このタイトルの語句をミュート…"));
        QVERIFY(entry);
        entry->click();
        auto *dialog = shown<MuteRuleDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->textField()->text(), QStringLiteral("猫の話"));
        // The target box stores each MuteTarget as an int in its item data.
        QCOMPARE(MuteTarget(dialog->targetBox()->currentData().toInt()), MuteTarget::titles);
        dialog->dismiss();
    }

    void settingsPageAddsRefusesTestsAndImports()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new NavigationStack(&window);
        layout->addWidget(stack);
        auto *page = new MuteSettingsPage;
        stack->setRootPage(page);
        window.resize(700, 700);
        window.show();

        // The add button opens a MuteRuleDialog; save() returns true only when the rule is kept.
        page->addButton()->click();
        auto *dialog = shown<MuteRuleDialog>();
        QVERIFY(dialog);
        dialog->textField()->setText(QStringLiteral("ネタバレ"));
        QVERIFY(dialog->save());
        QCOMPARE(page->ruleList()->topLevelItemCount(), 1);
        QTreeWidgetItem *row = page->ruleList()->topLevelItem(0);
        // The saved rule's row shows its kind as 語句, its text, and なし in the end column.
        QCOMPARE(row->text(MuteSettingsPage::kindColumn), QStringLiteral("語句"));
        QCOMPARE(row->text(MuteSettingsPage::textColumn), QStringLiteral("ネタバレ"));
        QCOMPARE(row->text(MuteSettingsPage::endColumn), QStringLiteral("なし"));

        // Refused: the dialog stays open and says why; nothing is kept.
        struct Case {
            int kind;
            QString text;
            QString message;
        };
        // Four cases. ｎｅｔａばれ is accepted as a new rule. A second ネタバレ is refused as a duplicate.
        // Blanks are refused. Kind index 2 with "(ab" is refused with the error at character 4,
        // one past the three characters typed.
        for (const Case &c : {Case{0, QStringLiteral("ｎｅｔａばれ"), QString()}, Case{0, QStringLiteral("ネタバレ"), QStringLiteral("同じルールがすでにあります")},
                              Case{0, QStringLiteral("   "), QStringLiteral("ミュートする語句を入力してください")},
                              Case{2, QStringLiteral("(ab"), QStringLiteral("正規表現に誤りがあります（4文字目）")}}) {
            page->addButton()->click();
            auto *d = shown<MuteRuleDialog>();
            QVERIFY(d);
            d->kindBox()->setCurrentIndex(c.kind);
            d->textField()->setText(c.text);
            const bool kept = d->save();
            // A kept rule closes its dialog. A refused one stays open with its message, so it is
            // dismissed here; startsWith lets the label add detail after the message.
            QCOMPARE(kept, c.message.isEmpty());
            if (!kept) {
                QVERIFY2(d->errorLabel()->text().startsWith(c.message), qPrintable(d->errorLabel()->text()));
                d->dismiss();
            }
            // Dialogs queued for deletion are destroyed before the next case looks for a shown
            // one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Two rules remain: ネタバレ and the accepted ｎｅｔａばれ.
        QCOMPARE(page->ruleList()->topLevelItemCount(), 2);

        // Switched off from its row.
        page->ruleList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // Unchecking the row reaches the rule only later, hence the wait. The row must still be
        // unchecked after the page reacts.
        QTRY_VERIFY(!_rules->rules()[1].enabled);
        QCOMPARE(page->ruleList()->topLevelItem(1)->checkState(0), Qt::Unchecked);

        // The test field: which pasted line the rules hide.
        page->testField()->setPlainText(QStringLiteral("今日の試合はネタバレなしで\n普通の感想\n\n"));
        QCOMPARE(page->testResult()->text(),
                 QStringLiteral("✕ 今日の試合はネタバレなしで — コメントでミュート（ルール: 語句「ネタバレ」）\n○ 普通の感想 — 表示"));

        // Export, then hostile files and the export itself imported.
        const QString exported = _dir.filePath(QStringLiteral("export%1.json").arg(_round));
        // The choosers are replaced so no file dialog opens; openChooser reads chosen by reference
        // at each call.
        page->saveChooser = [&](const QString &) { return std::optional<QString>(exported); };
        page->exportRules();
        QVERIFY(QFile::exists(exported));
        const QString hostile = _dir.filePath(QStringLiteral("hostile%1.json").arg(_round));
        QString chosen;
        page->openChooser = [&] { return std::optional<QString>(chosen); };
        // Every refused import must leave this export byte for byte unchanged.
        const QByteArray before = MuteRules::shared().exportFile();
        // Three bad inputs: deeply unclosed brackets, 2 MiB of spaces, and a well-formed file
        // whose rule text is an array. Each must give one toast that does not say 読み込みました.
        for (const QByteArray &bytes : {QByteArray("[[[[[[[[[[[["), QByteArray(2 * 1024 * 1024, ' '),
                                        QByteArray(R"({"format":"lumie-mute-rules","version":1,"rules":[{"kind":"name","text":["x"]}]})")}) {
            QFile f(hostile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            chosen = hostile;
            _toasts.clear();
            page->importRules();
            QCOMPARE(_toasts.size(), 1);
            QVERIFY(!_toasts.first().contains(QStringLiteral("読み込みました")));
            QCOMPARE(MuteRules::shared().exportFile(), before);
        }
        // Re-importing the page's own export adds nothing and yields a single toast saying there
        // were no new rules.
        chosen = exported;
        _toasts.clear();
        page->importRules();
        QCOMPARE(_toasts, QStringList{QStringLiteral("新しいルールはありませんでした")});
    }

private:
    QTemporaryDir _dir;
    DemoBoard _board{3};
    int _round = 0;
    QString _rulesPath;
    // Owned here and handed to MuteRules::setShared; cleanup resets it after deferred deletes have
    // run.
    std::unique_ptr<MuteRules> _rules;
    QStringList _toasts;
};

QTEST_MAIN(TestMute)
#include "test_mute.moc"
