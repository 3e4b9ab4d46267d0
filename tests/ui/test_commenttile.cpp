// The comment tile offscreen: what its layout shows and which callback a
// press on each of its areas reaches.
#include "ui/reading/anchorchips.h"
#include "ui/reading/anchorpreview.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/imageviewer.h"
#include "ui/reading/replylist.h"
#include "ui/reading/urlpreview.h"
#include "ui/reading/votebar.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/popoverpage.h"
#include "ui/kit/transientscrollbar.h"
#include "test_kit_helpers.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QToolButton>
#include <QPainter>
#include <QtTest>

namespace {

// Values the cases check against: number 12, plus 3 and minus 1 in the header and the vote texts,
// and a link inside a two-line body.
Comment sample()
{
    Comment c;
    c.no = 12;
    c.name = QStringLiteral("名無し");
    c.postedAt = QStringLiteral("2025/01/02 03:04");
    c.body = QStringLiteral("見てね https://ex.jp/page です\n二行目");
    c.plus = 3;
    c.minus = 1;
    return c;
}

// A shown tile at a fixed width, laid out.
std::unique_ptr<CommentTile> shown(const Comment &c, int width = 600)
{
    // The tile is sized to heightForWidth at the given width, so its layout geometry is final
    // before the case clicks on it.
    auto tile = std::make_unique<CommentTile>(c, 16);
    tile->resize(width, tile->heightForWidth(width));
    tile->show();
    return tile;
}

// Rounds a rectangle's centre to the integer point that mouse clicks need.
QPoint centre(const QRectF &r) { return r.center().toPoint(); }

// Reading colours for a sheet that needs them: the defaults, from a profile of its own.
const SettingsService &settings()
{
    // Function-local statics, made on first use and kept for the whole run, so every sheet that
    // calls this reads the same default settings from a profile file of its own.
    static QTemporaryDir dir;
    static Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    static SettingsService service(&prefs);
    return service;
}

} // namespace

class TestCommentTile : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a comment kind, whether onVote is set, and the votes expected from a click on
    // plus and then on minus. Local comments and tiles without onVote must record none.
    void marksLocalCommentsAndMakesTheirVotesInert_data()
    {
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<bool>("giveOnVote");
        QTest::addColumn<QList<bool>>("votes");
        QTest::newRow("board comment") << false << true << QList<bool>{true, false};
        QTest::newRow("local comment") << true << true << QList<bool>{};
        QTest::newRow("no onVote") << false << false << QList<bool>{};
    }
    void marksLocalCommentsAndMakesTheirVotesInert()
    {
        QFETCH(bool, isLocal);
        QFETCH(bool, giveOnVote);
        QFETCH(QList<bool>, votes);
        Comment c = sample();
        c.isLocal = isLocal;
        auto tile = shown(c);
        QList<bool> seen;
        if (giveOnVote)
            tile->onVote = [&](bool plus) { seen.append(plus); };
        const auto &g = tile->layoutGeometry();
        QCOMPARE(g.headerText().endsWith(QStringLiteral(" （ローカル）")), isLocal);
        // The name is wrapped in Unicode isolate marks, U+2068 and U+2069, so its text direction
        // cannot spill into the number and date around it.
        QCOMPARE(g.headerText().startsWith(QStringLiteral("No.12  \u2068名無し\u2069  2025/01/02 03:04")), true);
        // The vote counts are shown with a fullwidth plus sign and a true minus sign, not the
        // ASCII characters.
        QCOMPARE(g.plusText(), QStringLiteral("\uFF0B3"));
        QCOMPARE(g.minusText(), QStringLiteral("\u22121"));
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(g.plusRect()));
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(g.minusRect()));
        QCOMPARE(seen, votes);
    }

    void countsRepliesFromReverseAnchors()
    {
        Comment c = sample();
        auto none = shown(c);
        // A comment without reverse anchors has an empty replies area.
        QVERIFY(none->layoutGeometry().repliesRect().isEmpty());

        c.reverseAnchors = {40, 55, 90}; // none of them loaded anywhere
        auto tile = shown(c);
        QList<qint64> tapped;
        tile->onRepliesTap = [&](const QList<qint64> &nos) { tapped = nos; };
        // The count comes from the three reverse anchors. The tap hands them on as they are, even
        // though none is loaded.
        QCOMPARE(tile->layoutGeometry().repliesText(), QStringLiteral("返信 3件"));
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(tile->layoutGeometry().repliesRect()));
        QCOMPARE(tapped, c.reverseAnchors);
    }

    void opensTheTappedLinkAndTapsTheBodyElsewhere()
    {
        Comment c = sample();
        c.body = QStringLiteral("前 http://a.jp/x と https://b.jp/y。\u3000後");
        auto tile = shown(c);
        QList<QUrl> opened;
        int taps = 0;
        tile->onOpenLink = [&](const QUrl &u) { opened.append(u); };
        tile->onTap = [&] { ++taps; };
        const auto &links = tile->layoutGeometry().links();
        QCOMPARE(links.size(), 2);
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(links[1].rect));
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(links[0].rect));
        // The first link stops at the space. The second keeps its trailing ideographic full stop
        // and ends at the fullwidth space. Clicks open them in click order and never count as body
        // taps.
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://b.jp/y。")), QUrl(QStringLiteral("http://a.jp/x"))}));
        QCOMPARE(taps, 0);
        const QPointF body = tile->layoutGeometry().bodyOrigin();
        // Four and eight pixels into the body lies plain text, so the click counts as one tap and
        // opens nothing.
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, (body + QPointF(4, 8)).toPoint());
        QCOMPARE(taps, 1);
        QCOMPARE(opened.size(), 2);
    }

    void linkWrappedOverTwoLinesOpensFromEitherLine()
    {
        Comment c = sample();
        // Sixty letters after the host make the address wrap at a width of 200. The one link then
        // has a rectangle on each line.
        c.body = QStringLiteral("https://ex.jp/") + QString(60, QLatin1Char('a'));
        auto tile = shown(c, 200);
        QList<QUrl> opened;
        tile->onOpenLink = [&](const QUrl &u) { opened.append(u); };
        const auto &links = tile->layoutGeometry().links();
        QVERIFY(links.size() >= 2);
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(links.last().rect));
        // A click on the last line's rectangle opens the whole address.
        QCOMPARE(opened, QList<QUrl>{QUrl(c.body)});
    }

    void opensOnlyWebPreviewAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://news.example/a") << true;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/hosts") << false;
    }
    void opensOnlyWebPreviewAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        Comment c = sample();
        c.urls = {CommentUrl{address, QStringLiteral("題"), std::nullopt, std::nullopt}};
        auto tile = shown(c);
        QList<QUrl> opened;
        tile->onOpenLink = [&](const QUrl &u) { opened.append(u); };
        QCOMPARE(tile->layoutGeometry().previews().size(), 1);
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(tile->layoutGeometry().previews()[0].rect));
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }

    // The preview without an address is left out. The bare one uses its address as its title, and
    // with an empty thumbnail it has no image column.
    void skipsPreviewsWithoutAddressAndTitlesBareOnesWithTheAddress()
    {
        Comment c = sample();
        c.urls = {CommentUrl{QString(), QStringLiteral("題だけ"), std::nullopt, std::nullopt},
                  CommentUrl{QStringLiteral("https://x.jp/"), QString(), QString(), QString()}};
        CommentLayout layout;
        layout.setComment(c);
        layout.layout(600);
        QCOMPARE(layout.previews().size(), 1);
        const auto &card = layout.previews()[0];
        QCOMPARE(card.titleLines, QStringList{QStringLiteral("https://x.jp/")});
        QCOMPARE(card.addressLine, QStringLiteral("https://x.jp/"));
        QVERIFY(card.descriptionLines.isEmpty());
        QVERIFY(card.thumbRect.isEmpty()); // empty thumbnail text: no image column
    }

    // The tap hands on the original image when there is one, and the thumbnail address otherwise.
    void passesTheOriginalImageWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("expected");
        QTest::newRow("original") << QStringLiteral("https://i.jp/big.jpg") << QStringLiteral("https://i.jp/big.jpg");
        QTest::newRow("none") << QString() << QStringLiteral("https://i.jp/t.jpg");
    }
    void passesTheOriginalImageWhenThereIsOne()
    {
        QFETCH(QString, original);
        QFETCH(QString, expected);
        Comment c = sample();
        c.imageUrl = QStringLiteral("https://i.jp/t.jpg");
        if (!original.isEmpty())
            c.originalImageUrl = original;
        auto tile = std::make_unique<CommentTile>(c, 16); // not shown: no image is fetched
        tile->resize(600, tile->heightForWidth(600));
        QString tapped;
        tile->onImageTap = [&](const QString &url) { tapped = url; };
        QTest::mouseClick(tile.get(), Qt::LeftButton, {}, centre(tile->layoutGeometry().thumbnailRect()));
        QCOMPARE(tapped, expected);
    }

    void breaksTheBodyAtNewlines()
    {
        Comment c = sample();
        c.body = QStringLiteral("一\n二\n三 https://ex.jp/x");
        CommentLayout layout;
        layout.setComment(c);
        layout.layout(600);
        QCOMPARE(layout.bodyLayout().lineCount(), 3);
        QCOMPARE(layout.links().size(), 1);
        // The link's top equals the body origin plus the third line's y, which shows that each
        // newline starts a new line.
        QCOMPARE(layout.links()[0].rect.top(), layout.bodyOrigin().y() + layout.bodyLayout().lineAt(2).y());
    }

    void keepsItsHeightWhenTheThumbnailArrives()
    {
        Comment c = sample();
        c.imageUrl = QStringLiteral("https://i.jp/t.jpg");
        CommentLayout layout;
        layout.setComment(c);
        layout.layout(500);
        const int before = layout.height();
        // Before the image's width is known, 40 pixels of height are reserved. When the width
        // arrives as 120, the thumbnail becomes 120 by 40 and the tile keeps its height.
        QCOMPARE(layout.thumbnailRect().height(), 40.0);
        layout.setThumbnailWidth(120);
        layout.layout(500);
        QCOMPARE(layout.height(), before);
        QCOMPARE(layout.thumbnailRect().size(), QSizeF(120, 40));
    }

    void chipsAnswerOnPressWithTheWindowPosition()
    {
        Comment c = sample();
        c.anchors = {3, 7};
        QWidget window;
        window.resize(700, 500);
        auto *tile = new CommentTile(c, 16, &window);
        tile->setGeometry(50, 30, 600, tile->heightForWidth(600));
        // Only comment 3 counts as existing, so chip 7 is marked unavailable but still answers a
        // press.
        tile->setAnchorExists([](int no) { return no == 3; });
        window.show();
        QList<QPair<int, QPoint>> taps;
        tile->onAnchorTap = [&](int no, QPoint pos) { taps.append({no, pos}); };
        const auto &chips = tile->layoutGeometry().chips();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0].available, true);
        QCOMPARE(chips[1].available, false);
        const QPoint at = centre(chips[1].rect);
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        QCOMPARE(taps.size(), 1); // before any release
        QCOMPARE(taps[0].first, 7);
        // The reported position is in window coordinates, the tile's point plus its offset of (50,
        // 30). The report comes on press, and the release adds none.
        QCOMPARE(taps[0].second, at + QPoint(50, 30));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
        QCOMPARE(taps.size(), 1);
    }

    // Thirty chips at a width of 300 wrap over several lines. Each line's last chip ends exactly
    // at 300 minus paddingX, neighbours on a line are 4 apart, and no chip starts left of
    // paddingX.
    void wrapsManyChipsAgainstTheRightEdge()
    {
        Comment c = sample();
        for (int i = 1; i <= 30; ++i)
            c.anchors.append(i * 37);
        CommentLayout layout;
        layout.setComment(c);
        layout.layout(300);
        const auto &chips = layout.chips();
        QCOMPARE(chips.size(), 30);
        const double right = 300 - CommentLayout::paddingX;
        int lines = 0;
        for (int i = 0; i < chips.size(); ++i) {
            QVERIFY(chips[i].rect.left() >= CommentLayout::paddingX);
            const bool lastOnLine = i + 1 == chips.size() || chips[i + 1].rect.top() != chips[i].rect.top();
            if (lastOnLine) {
                ++lines;
                QCOMPARE(chips[i].rect.right(), right);
            } else {
                QCOMPARE(chips[i + 1].rect.left() - chips[i].rect.right(), 4.0);
            }
        }
        QVERIFY(lines > 1);

        Comment plain = sample();
        CommentLayout without;
        without.setComment(plain);
        without.layout(300);
        QVERIFY(without.chips().isEmpty());
        // Without chips the body starts higher than it does in the chipped layout.
        QVERIFY(without.bodyOrigin().y() < layout.bodyOrigin().y());
    }

    void placesThePopoverInsideTheWindow_data();
    void placesThePopoverInsideTheWindow();
    void previewClosesBeforeItsClipActionAndOrdersItsChipRows();

    void replyListClosesThenJumpsAndKeepsVotesInert();
    void replyListTakesTheReadingColours_data();
    void replyListTakesTheReadingColours();
    // The preview reuses the reply list's rows: the same backgrounds, desktops and text colours.
    void previewTakesTheReadingColours_data() { replyListTakesTheReadingColours_data(); }
    void previewTakesTheReadingColours();
    void imageViewerRefusesOtherSchemesAndBoundsItsZoom();

    void previewListReadsMapsAndSkipsEntriesWithoutAddress();
    void voteBarTakesNoSpaceWithoutVotes();

    void voteBarRoundsOnlyItsOuterEnds_data();
    void voteBarRoundsOnlyItsOuterEnds();
    void chipRowAnswersOnPressEvenForMissingComments();

    void longPressGoesToItsCallbackOnly()
    {
        auto tile = shown(sample());
        // An interval of 1 makes a held press become a long press almost at once.
        tile->setLongPressInterval(1);
        int longPresses = 0;
        int taps = 0;
        tile->onLongPress = [&] { ++longPresses; };
        tile->onTap = [&] { ++taps; };
        const QPoint at = (tile->layoutGeometry().bodyOrigin() + QPointF(4, 8)).toPoint();
        QTest::mousePress(tile.get(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(longPresses, 1);
        QTest::mouseRelease(tile.get(), Qt::LeftButton, {}, at);
        QCOMPARE(taps, 0);
        // A right click also counts as a long press, which brings the count to 2, and it is never
        // a tap.
        QTest::mouseClick(tile.get(), Qt::RightButton, {}, at);
        QCOMPARE(longPresses, 2);
    }
};

// The panel, 360 by 400, sits 16 right of and below the pointer. At an edge it keeps 16 from the
// window's far side: 1000 - 360 - 16 = 624 and 700 - 400 - 16 = 284. In a window smaller than the
// panel it is pinned at (16, 16).
void TestCommentTile::placesThePopoverInsideTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("beside the pointer") << QSize(1000, 700) << QPoint(100, 80) << QPoint(116, 96);
    QTest::newRow("right edge") << QSize(1000, 700) << QPoint(980, 80) << QPoint(1000 - 376, 96);
    QTest::newRow("bottom edge") << QSize(1000, 700) << QPoint(100, 690) << QPoint(116, 700 - 416);
    QTest::newRow("window smaller than the popover") << QSize(340, 380) << QPoint(200, 200) << QPoint(16, 16);
}

void TestCommentTile::placesThePopoverInsideTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, topLeft);
    KitWindow w(window);
    QVERIFY(w.ready());
    Comment c = sample();
    // A body of 1200 characters is taller than the popover, so the panel's size comes from the
    // popover and not from the content.
    c.body = QString(40, QChar(0x3042)).repeated(30); // taller than the popover
    auto *page = AnchorPreviewSheet::showAsPopover(new AnchorPreviewSheet(c, false, settings()), w.root, pointer);
    QCOMPARE(page->panelGeometry().topLeft(), topLeft);
    QCOMPARE(page->panelGeometry().size(), QSize(360, 400));
    page->dismiss();
}

void TestCommentTile::previewClosesBeforeItsClipActionAndOrdersItsChipRows()
{
    KitWindow w(QSize(900, 700));
    QVERIFY(w.ready());
    Comment c = sample();
    c.anchors = {3};
    c.reverseAnchors = {20, 21};
    // An image address that is set but empty must read as having no image.
    c.imageUrl = QString(); // present but empty: no image
    auto *preview = new AnchorPreviewSheet(c, true, settings());
    QVERIFY(preview->imageUrl().isEmpty());
    auto *page = AnchorPreviewSheet::showAsPopover(preview, w.root, QPoint(50, 50));
    QSignalSpy closed(page, &ModalPage::dismissed);
    int closedBeforeClip = -1;
    // Records how many dismissals had happened when the clip toggle ran. A count of 1 means the
    // popover closed first.
    preview->onToggleClip = [&] { closedBeforeClip = int(closed.count()); };
    QList<int> chipTaps;
    preview->onAnchorTap = [&](int no) { chipTaps.append(no); };

    // The ">>" row (right-aligned) comes before the "<<" row (left-aligned).
    auto *anchorRow = preview->findChild<QWidget *>(QStringLiteral("anchorRow"));
    auto *replyRow = preview->findChild<QWidget *>(QStringLiteral("replyRow"));
    QVERIFY(anchorRow && replyRow);
    QVERIFY(anchorRow->y() < replyRow->y());
    const QList<QWidget *> rows{anchorRow, replyRow};
    // A tap on the right end of the first row hits ">>3"; on the left of the second, "<<20".
    clickWindowAt(w.window, rows[0]->mapTo(&w.window, QPoint(rows[0]->width() - 8, 6)));
    clickWindowAt(w.window, rows[1]->mapTo(&w.window, QPoint(8, 6)));
    QCOMPARE(chipTaps, (QList<int>{3, 20}));

    clickOn(preview->findChild<QToolButton *>(QStringLiteral("heart")));
    QCOMPARE(closedBeforeClip, 1);
}

void TestCommentTile::replyListClosesThenJumpsAndKeepsVotesInert()
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    SettingsService settings(&prefs);
    KitWindow w(QSize(900, 700));
    QVERIFY(w.ready());
    Comment reply = sample();
    reply.no = 40;
    // Anchor 999 has no comment behind it, yet every chip in the list must be shown as available.
    reply.anchors = {12, 999};
    auto *list = new ReplyListSheet({reply}, settings);
    QCOMPARE(list->headerText(), QStringLiteral("1件の返信"));
    auto *sheet = ReplyListSheet::show(list, w.root);
    QSignalSpy closed(sheet, &ModalPage::dismissed);
    int closedBeforeJump = -1;
    int jumpedTo = 0;
    list->onJump = [&](int no) {
        closedBeforeJump = int(closed.count());
        jumpedTo = no;
    };
    QCOMPARE(list->tiles().size(), 1);
    CommentTile *tile = list->tiles().first();
    QCOMPARE(tile->userStatus(), CommentUserStatus::none);
    QVERIFY(!tile->votesEnabled());
    for (const auto &chip : tile->layoutGeometry().chips())
        QVERIFY(chip.available); // blue even for a comment nobody holds
    clickWindowAt(w.window, tile->mapTo(&w.window, centre(tile->layoutGeometry().plusRect())));
    // A press on the plus area neither closes the sheet nor counts as a tap on the tile.
    QCOMPARE(closed.count(), 0); // a vote press is no tap on the tile
    clickWindowAt(w.window, tile->mapTo(&w.window, (tile->layoutGeometry().bodyOrigin() + QPointF(4, 8)).toPoint()));
    QCOMPARE(jumpedTo, 40);
    // A tap on the body closes the sheet first and then jumps to the reply's number 40.
    QCOMPARE(closedBeforeJump, 1);
}

// The reply list's tiles read on the sheet: white text on the black reading
// background, black on white under a dark desktop.
void TestCommentTile::replyListTakesTheReadingColours_data()
{
    // Each row gives a reading background as ARGB, whether the desktop is dark, and the text
    // colour expected on that background.
    QTest::addColumn<quint32>("background");
    QTest::addColumn<bool>("darkDesktop");
    QTest::addColumn<QColor>("text");
    QTest::newRow("black background") << 0xFF121212u << false << QColor(Qt::white);
    QTest::newRow("white background, dark desktop") << 0xFFFFFFFFu << true << QColor(Qt::black);
}

namespace {
// The desktop's palette, dark for the life of the object when asked.
struct DesktopAppearance {
    // Saves the application palette on construction. If dark is asked for, sets dark window and
    // base colours with white text, and the destructor puts the saved palette back.
    QPalette before = QApplication::palette();
    explicit DesktopAppearance(bool dark)
    {
        if (!dark)
            return;
        QPalette p = before;
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            p.setColor(role, QColor(0x1e, 0x1e, 0x1e));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            p.setColor(role, Qt::white);
        QApplication::setPalette(p);
    }
    ~DesktopAppearance() { QApplication::setPalette(before); }
};

// Pixels of `widget` as shown in `window` within 60 of the lightness of `ink`.
int inkPixels(QWidget &window, QWidget *widget, const QColor &ink)
{
    // Grabs the widget's area as shown in the window and counts the pixels whose lightness is less
    // than 60 away from the ink's.
    const QImage shot = window.grab(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())).toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += qAbs(QColor(shot.pixel(x, y)).lightness() - ink.lightness()) < 60 ? 1 : 0;
    return count;
}
} // namespace

// The anchor preview reads as the comment does in the topic: its text in
// the reading colour on the reading background, in the popover as well.
void TestCommentTile::previewTakesTheReadingColours()
{
    QFETCH(quint32, background);
    QFETCH(bool, darkDesktop);
    QFETCH(QColor, text);
    DesktopAppearance desktop(darkDesktop);
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    SettingsService settings(&prefs);
    settings.setBackgroundColor(QColor::fromRgba(background));
    KitWindow w(QSize(900, 700));
    QVERIFY(w.ready());
    auto *preview = new AnchorPreviewSheet(sample(), false, settings);
    auto *page = AnchorPreviewSheet::showAsPopover(preview, w.root, QPoint(50, 50));
    QTRY_VERIFY(preview->isVisible() && preview->height() > 0);
    auto *body = preview->findChild<QLabel *>(QStringLiteral("body"));
    QVERIFY(body);
    // The body's palette has the reading text colour, and more than 100 of its pixels show that
    // colour on screen.
    QCOMPARE(body->palette().color(QPalette::WindowText), text);
    QVERIFY2(inkPixels(w.window, body, text) > 100, "the body reads on its background");
    // The card around it is the reading background.
    const QImage card = w.window.grab(QRect(preview->mapTo(&w.window, QPoint(0, 0)), preview->size())).toImage();
    // Three pixels in from the card's right edge, at half its height, must be exactly the reading
    // background.
    QCOMPARE(QColor(card.pixel(card.width() - 3, card.height() / 2)).rgb(), QColor::fromRgba(background).rgb());
    page->dismiss();
}

void TestCommentTile::replyListTakesTheReadingColours()
{
    QFETCH(quint32, background);
    QFETCH(bool, darkDesktop);
    QFETCH(QColor, text);
    DesktopAppearance desktop(darkDesktop);
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    SettingsService settings(&prefs);
    settings.setBackgroundColor(QColor::fromRgba(background));
    KitWindow w(QSize(900, 700));
    QVERIFY(w.ready());
    Comment withCard = sample();
    withCard.urls = {CommentUrl{QStringLiteral("https://ex.jp/page"), QStringLiteral("週末に行きたい日帰り温泉"),
                                QStringLiteral("ex.jpの記事です。"), std::nullopt}};
    // Twelve more tiles after the one with a link card make the list taller than its sheet, so it
    // scrolls.
    QList<Comment> many(12, sample());
    many.prepend(withCard);
    auto *list = new ReplyListSheet(many, settings);
    ReplyListSheet::show(list, w.root);
    CommentTile *tile = list->tiles().first();
    QCOMPARE(tile->palette().color(QPalette::WindowText), text);
    // And on screen: the body's ink is the text colour, not the background's.
    QTRY_VERIFY(tile->isVisible() && tile->height() > 0);
    const int ink = inkPixels(w.window, tile, text);
    QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
    // The link card is in the page's appearance: dark grey on the black page,
    // light grey on the white one, whatever the desktop's.
    QCOMPARE(tile->layoutGeometry().previews().size(), 1);
    const QRectF card = tile->layoutGeometry().previews().first().rect;
    // A strip 4 pixels wide, starting 6 pixels inside the link card's right edge, is sampled to
    // read the card's colour.
    const QImage shot = w.window.grab(QRect(tile->mapTo(&w.window, card.topLeft().toPoint() + QPoint(card.width() - 6, 0)),
                                            QSize(4, int(card.height()))))
                            .toImage();
    // A background with lightness under 128 is a dark page. The card and the minus bar must be
    // dark exactly when the page is.
    const bool darkPage = QColor::fromRgba(background).lightness() < 128;
    QCOMPARE(QColor(shot.pixel(1, shot.height() / 2)).lightness() < 128, darkPage);
    // So is the minus part of the vote bar.
    const QRectF votes = tile->layoutGeometry().voteBarRect();
    // Scales the bar's own plusWidth to the drawn rectangle and adds 2 pixels, which lands just
    // inside the minus part. For example, with plusWidth 30 of width 60 in a rectangle at x 10
    // that is 100 wide, this gives 10 + 50 + 2 = 62.
    const double minusAt = votes.left() + tile->layoutGeometry().voteBar().plusWidth * votes.width() / tile->layoutGeometry().voteBar().width
                           + 2;
    const QImage minus = w.window.grab(QRect(tile->mapTo(&w.window, QPoint(int(minusAt), int(votes.center().y()))), QSize(1, 1))).toImage();
    QCOMPARE(QColor(minus.pixel(0, 0)).lightness() < 128, darkPage);
    // The list scrolls with the thin bar in the reading colours, not the
    // style's bar drawn in the desktop's.
    auto *scroll = list->findChild<QScrollArea *>();
    QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    auto *bar = scroll->findChild<TransientScrollBar *>();
    QVERIFY(bar);
    // The style's own scroll bar stays hidden while there is still a range to scroll. The thin
    // bar's base colour is the reading background.
    QCOMPARE(bar->palette().color(QPalette::Base).rgb(), QColor::fromRgba(background).rgb());
}

void TestCommentTile::imageViewerRefusesOtherSchemesAndBoundsItsZoom()
{
    KitWindow w(QSize(800, 600));
    QVERIFY(w.ready());
    // A file address is refused at construction, so the viewer reports failure without reading the
    // file.
    auto *viewer = new ImageViewerPage(QStringLiteral("file:///etc/hosts"));
    QVERIFY(viewer->hasFailed()); // never read from disk
    w.stack->push(viewer);
    viewer->setImage(QImage(400, 300, QImage::Format_RGB32));
    // Zoom is held between 1.0 and maxZoom: asking for 50 gives maxZoom, and asking for 0.1 gives
    // 1.0.
    viewer->setZoom(50, QPointF(10, 10));
    QCOMPARE(viewer->zoom(), ImageViewerPage::maxZoom);
    viewer->setZoom(0.1, QPointF(10, 10));
    QCOMPARE(viewer->zoom(), 1.0);
    clickOn(viewer->findChild<QToolButton *>(QStringLiteral("close")));
    // The close button takes the viewer off the navigation stack.
    QVERIFY(!w.stack->contains(viewer));
}

void TestCommentTile::previewListReadsMapsAndSkipsEntriesWithoutAddress()
{
    QVariantMap full{{QStringLiteral("url"), QStringLiteral("https://a.jp/")},
                     {QStringLiteral("title"), QStringLiteral("題")},
                     {QStringLiteral("description"), QStringLiteral("説明")},
                     {QStringLiteral("thumbnail"), 42}}; // wrong kind: absent
    QVariantMap noTitle{{QStringLiteral("url"), QStringLiteral("https://b.jp/")}};
    QVariantMap noAddress{{QStringLiteral("title"), QStringLiteral("題だけ")}};
    // Every entry gives a preview, including the one that is not a map, which ends up with an
    // empty address. A thumbnail of the wrong kind becomes absent.
    const auto urls = UrlPreviewList::fromVariants({full, QStringLiteral("not a map"), noAddress, noTitle});
    QCOMPARE(urls.size(), 4);
    QCOMPARE(urls[0].thumbnail, std::nullopt);
    QCOMPARE(urls[1].url, QString());

    UrlPreviewList list(urls);
    list.resize(400, list.heightForWidth(400));
    list.show();
    // Only the two entries with an address get cards. The one without a title uses its address as
    // the title and opens it when clicked.
    QCOMPARE(list.cards().size(), 2);
    QCOMPARE(list.cards()[1].titleLines, QStringList{QStringLiteral("https://b.jp/")});
    QList<QUrl> opened;
    list.onOpenLink = [&](const QUrl &u) { opened.append(u); };
    QTest::mouseClick(&list, Qt::LeftButton, {}, centre(list.cards()[1].rect));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://b.jp/"))});
    // An empty list takes no height.
    QCOMPARE(UrlPreviewList({}).heightForWidth(400), 0);
}

void TestCommentTile::voteBarTakesNoSpaceWithoutVotes()
{
    QWidget parent;
    VoteBarGraph none(0, 0, &parent);
    // With no votes the bar is hidden and has a zero size hint. A single plus vote gives a hint of
    // 31 by 20.
    QCOMPARE(none.sizeHint(), QSize(0, 0));
    QVERIFY(none.isHidden());
    VoteBarGraph one(1, 0, &parent);
    QCOMPARE(one.sizeHint(), QSize(31, 20));
    QVERIFY(!one.isHidden());
}

// Each row gives the counts and whether each outer corner pixel is painted. An end where one part
// meets the other is square, and only the bar's outer ends are rounded.
void TestCommentTile::voteBarRoundsOnlyItsOuterEnds_data()
{
    QTest::addColumn<int>("plus");
    QTest::addColumn<int>("minus");
    QTest::addColumn<bool>("leftCornerPainted");
    QTest::addColumn<bool>("rightCornerPainted");
    QTest::newRow("plus only: square right end") << 5 << 0 << false << true;
    QTest::newRow("minus only: square left end") << 0 << 5 << true << false;
    QTest::newRow("both: two rounded ends") << 5 << 5 << false << false;
}

void TestCommentTile::voteBarRoundsOnlyItsOuterEnds()
{
    QFETCH(int, plus);
    QFETCH(int, minus);
    QFETCH(bool, leftCornerPainted);
    QFETCH(bool, rightCornerPainted);
    QImage image(100, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    VoteBarGraph::paint(p, QRectF(0, 0, 100, 20), voteBarGeometry(plus, minus), QPalette());
    p.end();
    // A rounded corner (radius 4) leaves its outermost pixel empty.
    QCOMPARE(qAlpha(image.pixel(0, 0)) > 200, leftCornerPainted);
    QCOMPARE(qAlpha(image.pixel(99, 0)) > 200, rightCornerPainted);
    QCOMPARE(qAlpha(image.pixel(99, 19)) > 200, rightCornerPainted);
    // The middle of the bar is always fully opaque, whatever the counts.
    QCOMPARE(qAlpha(image.pixel(50, 10)), 255);
}

void TestCommentTile::chipRowAnswersOnPressEvenForMissingComments()
{
    QWidget window;
    window.resize(400, 200);
    // A row without chips is hidden and has zero height.
    AnchorChips empty({}, {}, &window);
    QVERIFY(empty.isHidden());
    QCOMPARE(empty.heightForWidth(300), 0);

    // Only numbers below 100 exist, so 500 is unavailable. It still sits at the row's right edge
    // and answers a press with its window position, the row's point plus (20, 40).
    auto *row = new AnchorChips({5, 500}, [](qint64 no) { return no < 100; }, &window);
    row->setGeometry(20, 40, 300, row->heightForWidth(300));
    window.show();
    QList<QPair<int, QPoint>> taps;
    row->onAnchorTap = [&](int no, QPoint pos) { taps.append({no, pos}); };
    const auto chips = row->chips();
    QCOMPARE(chips.size(), 2);
    QVERIFY(!chips[1].available);
    QCOMPARE(chips[1].rect.right(), 300.0);
    const QPoint at = centre(chips[1].rect);
    QTest::mousePress(row, Qt::LeftButton, {}, at);
    QCOMPARE(taps, (QList<QPair<int, QPoint>>{{500, at + QPoint(20, 40)}}));
}

QTEST_MAIN(TestCommentTile)
#include "test_commenttile.moc"
