/*
 * Tests the application shell. It covers the text helpers that cut up fetched documents, the
 * stored constants, version and news parsing, and the main window's update question and news
 * rotation. It also checks the splash and about box timing, and HTTP downloads with their
 * charsets, size bound and cancellation against a LocalHttpServer. FakeUi records the message
 * boxes, opened addresses and sleeps, so no test shows a real box or waits for real time.
 */
#include "app/about_box.h"
#include "app/delayed_fetch.h"
#include "app/main_window.h"
#include "app/splash.h"
#include "app/stored_constants.h"
#include "core/document_fetch.h"
#include "core/document_text.h"
#include "core/documents.h"
#include "fake_ui.h"
#include "local_http_server.h"
#include "resources/resource_ids.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace res;

TEST(DocumentTextTest, TextBetween)
{
    struct Case {
        const char *text, *open, *close, *between;
    };
    // The result starts after the first opening marker and ends at the first closing marker
    // anywhere in the text. A case without both markers, with an empty opening marker, or with the
    // closing marker found first gives the empty string.
    const Case cases[] = {
        {"a<v>2.5</v>b", "<v>", "</v>", "2.5"},
        {"<v></v>", "<v>", "</v>", ""},
        {"</v><v>2.5</v>", "<v>", "</v>", ""}, // the first closing marker comes first
        {"<v>2.5", "<v>", "</v>", ""},
        {"", "<v>", "</v>", ""},
        {"<v>x</v>", "", "</v>", ""},
        {"<v>x<v>y</v>", "<v>", "</v>", "x<v>y"},
        {"ab", "ab", "b", ""}, // overlapping markers give nothing, never a negative length
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.open, c.close), c.between) << c.text;
}

TEST(DocumentTextTest, Split)
{
    struct Case {
        const char *text, *separator;
        int minimum;
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped, so ",," splits in two. minimum is a byte length a piece must
    // reach: "ab" (2 bytes) fails 3, and only "<item one>" (10 bytes) reaches 8. With an empty
    // separator the whole text is one piece, kept only when its 5 bytes reach the minimum.
    const Case cases[] = {
        {"甲乙,,丙丁", ",", 1, {"甲乙", "丙丁"}}, // two words of two double-byte characters
        {"甲乙,,丙丁", ",", 0, {"甲乙", "丙丁"}},
        {"ab,,cd", ",", 3, {}},
        {"ab,,cd", ",", 1, {"ab", "cd"}},
        {"a##<item one>##b", "##", 8, {"<item one>"}},
        {"whole", "", 5, {"whole"}},
        {"whole", "", 6, {}},
        {"x y", " ", 1, {"x", "y"}},
    };
    for (const Case& c : cases) {
        // With true as the fourth argument, the list's "kept" is replaced by the pieces. The
        // return value counts the pieces produced.
        std::vector<std::string> list {"kept"};
        const int count = SplitText(list, c.text, c.separator, true, c.minimum);
        EXPECT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
        EXPECT_EQ(list, c.pieces) << c.text;
    }
    std::vector<std::string> list {"kept"};
    // With false, the pieces are appended after what the list already held.
    EXPECT_EQ(SplitText(list, "a,b", ",", false, 1), 2);
    EXPECT_EQ(list, (std::vector<std::string> {"kept", "a", "b"}));
}

TEST(StoredConstantsTest, UnscrambleToTheIntendedTexts)
{
    // Each stored constant must come back as its exact full text.
    EXPECT_EQ(Unscrambled(StoredConstant::HomeUrl), "http://www.vsklumivo.example/");
    EXPECT_EQ(Unscrambled(StoredConstant::DefaultNewsTitle), "Veskor·Lumivo工具 —— 网站服务器文件管理助手");
    EXPECT_EQ(Unscrambled(StoredConstant::NewsFeedUrl), "http://update.vsklumivo.example/news.txt");
    EXPECT_EQ(Unscrambled(StoredConstant::UpdatePageUrl), "http://www.vsklumivo.example/download/");
    EXPECT_EQ(Unscrambled(StoredConstant::VersionInfoUrl), "http://update.vsklumivo.example/version.txt");
}

TEST(UpdateNoticeTest, VersionsAndQuestion)
{
    // The table pins which version strings count as newer than the program's own 2.4. "2.41" does,
    // but "2.10", "10.0" and "3" do not, so any change to the comparison must keep these results.
    for (const char* newer : {"2.5", "2.41", "9.9"})
        EXPECT_TRUE(OffersNewerVersion(newer)) << newer;
    for (const char* older : {"2.4", "2.10", "10.0", "3", "", "1.0"})
        EXPECT_FALSE(OffersNewerVersion(older)) << older;

    // The values are taken only between the exact markers. An empty description still leaves its
    // line in the question.
    const VersionInfo info = ParseVersionDocument(
        "<VSKVersion>2.5</VSKVersion><VSKUpdateUrl>http://x.example/new</VSKUpdateUrl><VSKUpdateAbout></VSKUpdateAbout>");
    EXPECT_EQ(info.version, "2.5");
    EXPECT_EQ(UpdateQuestion(info), "发现新版本:2.5\n\n 升级描述:\n \n\n是否查看新的版本？");
    EXPECT_EQ(ParseVersionDocument("<vskversion>2.5</vskversion>").version, ""); // exact markers only

    struct Page {
        const char* page;
        const char* opened;
    };
    // The page from the document is opened only when it passes the web address check; otherwise
    // the second argument is returned. The braces fill version, page and description in that
    // order.
    const Page pages[] = {
        {"http://x.example/new", "http://x.example/new"},
        {"https://x.example/new", "fallback"},   // does not contain "http://"
        {"see http://x.example", "fallback"},    // contains it, but is no web address
        {"javascript:alert('http://')", "fallback"},
        {"", "fallback"},
    };
    for (const Page& p : pages)
        EXPECT_EQ(UpdatePage({"2.5", p.page, ""}, "fallback"), p.opened) << p.page;
}

TEST(UpdateNoticeTest, NewsItems)
{
    const std::string item = "<soft>*</soft><url>HTTP://News.Example/1</url><title>第一条</title><color>2</color>";
    // Of the seven "##" pieces, only the "*" item and the "vskfile" one come back. The plain "a"
    // and "b" are dropped, as are the one whose soft list also holds "!vsklumivo", the one without
    // a colour and "other".
    const std::string document = "<VSKADS>a##" + item
        + "##b##<soft>vskfile</soft><url>u2</url><title>t2</title><color>1</color>"
          "##<soft>vsklumivo !vsklumivo</soft><url>u3</url><title>t3</title><color>1</color>"
          "##<soft>vsklumivo</soft><url>u4</url><title>no colour</title>"
          "##<soft>other</soft><url>u5</url><title>t5</title><color>1</color></VSKADS>";
    const std::vector<std::string> items = ParseNewsDocument(document);
    ASSERT_EQ(items.size(), 2u);
    const NewsItem first = ParseNewsItem(items[0]);
    EXPECT_EQ(first.url, "http://news.example/1"); // lowered with the document
    EXPECT_EQ(first.title, "第一条");
    EXPECT_EQ(first.color, "2");
    EXPECT_EQ(ParseNewsItem(items[1]).url, "u2");

    // Codes map to 0xRRGGBB. "7", an empty code and a code with a leading space all give black.
    const std::pair<const char*, uint32_t> colours[] = {
        {"7", 0x000000}, {"1", 0xFF0000}, {"3", 0x00FF00}, {"2", 0x0000FF},
        {"4", 0x826414}, {"5", 0xFFFFFF}, {"", 0x000000}, {" 1", 0x000000},
    };
    for (const auto& [code, rgb] : colours)
        EXPECT_EQ(NewsColor(code), rgb) << code;
}

// Built before and destroyed after any window a test body creates, so every window finds this
// FakeUi for its whole life.
class ShellTest : public ::testing::Test {
protected:
    FakeUi ui;
};

TEST_F(ShellTest, UpdateQuestionAndPage)
{
    MainWindow dialog;
    const std::string document = "<VSKVersion>2.5</VSKVersion><VSKUpdateAbout>更快</VSKUpdateAbout>";
    // The box is answered No, so no address is opened.
    ui.answerYes = false;
    dialog.CheckForUpdate(document);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "发现新版本:2.5\n\n 升级描述:\n 更快\n\n是否查看新的版本？");
    EXPECT_EQ(ui.messages[0].icon, ui::BoxIcon::Information);
    EXPECT_EQ(ui.messages[0].buttons, ui::BoxButtons::YesNo);
    EXPECT_EQ(ui.messages[0].title, "Veskor·Lumivo");
    EXPECT_TRUE(ui.opened.empty());

    // Answered Yes with no update address in the document, the stored update page is opened.
    ui.answerYes = true;
    dialog.CheckForUpdate(document);
    EXPECT_EQ(ui.opened.back(), "http://www.vsklumivo.example/download/");
    // A web address given in the document is opened instead.
    dialog.CheckForUpdate("<VSKVersion>2.5</VSKVersion><VSKUpdateUrl>http://x.example/v25</VSKUpdateUrl>");
    EXPECT_EQ(ui.opened.back(), "http://x.example/v25");

    // A fetched description is shown as it is, never as markup, and only
    // a screenful of it.
    ui.messages.clear();
    ui.answerYes = false;
    const std::string markup = "<a href='file:///etc/shadow'>x</a><img src=/dev/zero>";
    // 2 << 20 is 2 MiB of 'z' after the markup. The question must start with the markup verbatim
    // and be cut to under 1100 bytes.
    dialog.CheckForUpdate("<VSKVersion>2.5</VSKVersion><VSKUpdateAbout>" + markup + std::string(2 << 20, 'z')
                          + "</VSKUpdateAbout>");
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string question = ui.messages[0].text;
    EXPECT_EQ(question.rfind("发现新版本:2.5\n\n 升级描述:\n " + markup, 0), 0u);
    EXPECT_LT(question.size(), 1100u);

    ui.messages.clear();
    // "2.10" is not newer and an empty document holds no version, so neither asks anything.
    dialog.CheckForUpdate("<VSKVersion>2.10</VSKVersion>");
    dialog.CheckForUpdate("");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShellTest, NewsRotation)
{
    MainWindow dialog;
    // The title joins the program name, its version and the home address.
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Veskor·Lumivo工具 V2.4 - http://www.vsklumivo.example/");
    auto item = [](const char* n) {
        return std::string("##<soft>*</soft><url>http://n.example/") + n + "</url><title>t" + n + "</title><color>"
            + n + "</color>";
    };
    // A first argument of 1 marks a successful download; lower-case markers are read as well.
    dialog.LoadNewsList(1, "<vskads>" + item("1") + item("2") + item("3") + "</vskads>");
    std::vector<std::string> shown;
    // Each tick moves to the next item and wraps after the third back to the first.
    for (int tick = 0; tick < 4; ++tick) {
        dialog.ShowNextNews();
        shown.push_back(dialog.NewsTitle());
    }
    EXPECT_EQ(shown, (std::vector<std::string> {"t1", "t2", "t3", "t1"}));
    auto* news = FindControlAs<QLabel>(&dialog, IDC_NEWS);
    EXPECT_EQ(news->text().toStdString(), "t1");
    // Colour code "1" gives red, as in the NewsColor table.
    EXPECT_EQ(news->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The dialog itself is never shown, so the label stays hidden though its text is set.
    EXPECT_FALSE(news->isVisible());
    dialog.OnNewsClicked();
    EXPECT_EQ(ui.opened.back(), "http://n.example/1");

    // A new list replaces the old one, so with a single item every tick shows it.
    dialog.LoadNewsList(1, "<vskads>" + item("2") + "</vskads>");
    dialog.ShowNextNews();
    dialog.ShowNextNews();
    EXPECT_EQ(dialog.NewsTitle(), "t2");

    // A failed download: the default text, black, the maker's page.
    dialog.LoadNewsList(0, "");
    dialog.ShowNextNews();
    EXPECT_EQ(dialog.NewsTitle(), "Veskor·Lumivo工具 —— 网站服务器文件管理助手");
    EXPECT_EQ(dialog.NewsUrl(), "http://www.vsklumivo.example/");
    EXPECT_EQ(dialog.NewsColor(), "7");

    // A link that is no web address is not opened.
    dialog.LoadNewsList(1, "<vskads>##<soft>*</soft><url>file:///etc/passwd</url><title>x</title><color>1</color></vskads>");
    dialog.ShowNextNews();
    const size_t opened = ui.opened.size();
    dialog.OnNewsClicked();
    EXPECT_EQ(ui.opened.size(), opened);
}

// Records, at each pause of the splash, the status text then on show.
class SplashRecorder : public FakeUi {
public:
    // FakeUi::Sleep records the duration first. Nothing more is recorded until the test has wired
    // the status label.
    void Sleep(int milliseconds) override
    {
        FakeUi::Sleep(milliseconds);
        if (!status)
            return;
        texts.push_back(status->text().toStdString());
        QWidget* splash = status->window();
        visible.push_back(splash->isVisible());
        // Escape while it waits: handled at the next step's events.
        QCoreApplication::postEvent(splash, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    QLabel* status = nullptr;
    std::vector<std::string> texts;
    std::vector<bool> visible;
};

TEST(SplashTest, StepsInOrderAndClosesItself)
{
    // Declared before the splash, so it exists for the splash's whole life.
    SplashRecorder ui;
    Splash splash;
    EXPECT_EQ(splash.windowTitle().toStdString(), "Veskor·Lumivo工具V2.4");
    EXPECT_EQ(FindControlAs<QLabel>(&splash, IDC_SPLASH_VERSION)->text().toStdString(), "Ver2.4");
    ui.status = FindControlAs<QLabel>(&splash, IDC_SPLASH_STATUS);
    EXPECT_EQ(ui.status->text().toStdString(), "启动中...");
    // Its own 80 ms timer runs the steps and closes it.
    const auto start = std::chrono::steady_clock::now();
    // exec returns only once the splash accepts itself.
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)); // the pauses are the clock's
    EXPECT_EQ(ui.sleeps, (std::vector<int> {100, 100, 900}));
    EXPECT_EQ(ui.texts, (std::vector<std::string> {"启动中(20%)...", "启动中(60%)...", "启动中(99%)..."}));
    EXPECT_EQ(ui.visible, (std::vector<bool> {true, true, true})); // Escape did not close it
}

TEST_F(ShellTest, AboutBoxClosesItselfAndOpensTheMakersPage)
{
    AboutBox about;
    EXPECT_EQ(about.windowTitle().toStdString(), "关于 Veskor·Lumivo工具");
    EXPECT_FALSE(about.IsClosing());
    // Remaining is in milliseconds, with over 4000 left right after opening.
    EXPECT_GT(about.Remaining(), 4000);
    auto* link = FindControlAs<ClickableLabel>(&about, IDC_MAKER_LINK);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // Only the link shows a pointing hand; the OK button keeps the arrow.
    EXPECT_EQ(FindControl(&about, IDC_OK)->cursor().shape(), Qt::ArrowCursor);
    emit link->clicked();
    EXPECT_EQ(ui.opened.back(), "http://www.vsklumivo.example/");
    EXPECT_FALSE(about.IsClosing()); // the click leaves it open and its time running
    // singleShot(0) queues CloseByTimer to run inside exec's loop, and a close by the timer ends
    // exec with Accepted.
    QTimer::singleShot(0, &about, [&] { about.CloseByTimer(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

// The notice is read in the charset the server declares, GBK when it
// declares none.
TEST(HttpTest, DocumentsAreReadInTheirCharset)
{
    const std::string gbk = "<VSKUpdateAbout>\xD0\xC2\xB0\xE6</VSKUpdateAbout>"; // 新版
    const std::string utf8 = "<VSKUpdateAbout>新版</VSKUpdateAbout>";
    // Each route gives a status, a body and an optional content type. With no charset the GBK body
    // comes out as the same UTF-8 as the utf8 route. Latin-1 E9 becomes é, and the invalid byte FF
    // in a UTF-8 body becomes U+FFFD (EF BF BD).
    LocalHttpServer server({{"/plain", {200, gbk}},
                            {"/gbk", {200, gbk, "text/xml; charset=GBK"}},
                            {"/utf8", {200, utf8, "text/xml; charset=\"UTF-8\""}},
                            {"/latin1", {200, "caf\xE9", "text/plain;charset=iso-8859-1"}},
                            {"/broken", {200, "a\xFF" "b", "text/plain; charset=utf-8"}}});
    platform::HttpClient client;
    const std::pair<const char*, std::string> cases[] = {
        {"/plain", utf8}, {"/gbk", utf8}, {"/utf8", utf8}, {"/latin1", "café"}, {"/broken", "a\xEF\xBF\xBD" "b"}};
    for (const auto& [path, expected] : cases) {
        std::string text;
        // 1 means the document was fetched, with text replaced by the decoded body.
        EXPECT_EQ(DownloadDocument(server.Url(path), text, client), 1) << path;
        EXPECT_EQ(text, expected) << path;
    }
}

TEST(HttpTest, StatusesBodiesAndFailures)
{
    LocalHttpServer server({{"/version", {200, "<VSKVersion>2.5</VSKVersion>\r\n<VSKUpdateAbout>a\r\nb</VSKUpdateAbout>\n"}},
                            {"/error", {500, "line1\r\nline2"}},
                            {"/empty", {200, ""}}});
    platform::HttpClient client;
    std::string text = "old";
    EXPECT_EQ(DownloadDocument(server.Url("/version"), text, client), 1);
    // Carriage returns and line feeds are removed from the body, so "a\r\nb" becomes "ab".
    EXPECT_EQ(text, "<VSKVersion>2.5</VSKVersion><VSKUpdateAbout>ab</VSKUpdateAbout>");
    // A 500 status still counts as fetched and its body is kept.
    EXPECT_EQ(DownloadDocument(server.Url("/error?x=1"), text, client), 1);
    EXPECT_EQ(text, "line1line2");
    // An unknown path also returns 1, with an empty text.
    EXPECT_EQ(DownloadDocument(server.Url("/missing"), text, client), 1);
    EXPECT_EQ(text, "");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Each request gets "rnum=39" appended, after "?" or after "&" when the address already has a
    // query.
    EXPECT_EQ(requests[0], "/version?rnum=39");
    EXPECT_EQ(requests[1], "/error?x=1&rnum=39");

    text = "kept";
    // An empty address returns 0 and leaves the text as it was.
    EXPECT_EQ(DownloadDocument("", text, client), 0);
    EXPECT_EQ(text, "kept");
    // A port where nothing listens.
    LocalHttpServer* closed = new LocalHttpServer({});
    const std::string gone = closed->Url("/version");
    delete closed;
    EXPECT_EQ(DownloadDocument(gone, text, client), 0);
}

// The documents are a few KB: a body past the limit, announced or endless,
// fails like a failed download instead of filling the memory.
TEST(HttpTest, OversizedBodiesFail)
{
    // A body exactly at kMaxBodyBytes is accepted in full.
    const size_t limit = platform::HttpClient::kMaxBodyBytes;
    LocalHttpServer server({{"/at-limit", {200, std::string(limit, 'a')}}, {"/over", {200, std::string(limit + 1, 'b')}}});
    platform::HttpClient client;
    std::string text;
    EXPECT_EQ(DownloadDocument(server.Url("/at-limit"), text, client), 1);
    EXPECT_EQ(text.size(), limit);
    for (const char* path : {"/over", "/endless"}) {
        text = "old";
        const auto start = std::chrono::steady_clock::now();
        // A failing path must return 0, leave the text empty rather than "old", and return within
        // 5 seconds.
        EXPECT_EQ(DownloadDocument(server.Url(path), text, client), 0) << path;
        EXPECT_TRUE(text.empty()) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
    }
}

TEST(HttpTest, ClosingCancelsAFetchAtOnceAndItsResultGoesNowhere)
{
    LocalHttpServer server({});
    QObject context;
    bool delivered = false;
    // The fetch starts on construction; the loop below waits up to a second for its request to
    // arrive.
    auto fetch = std::make_unique<DelayedFetch>(&context, 0, server.Url("/silent"),
                                                [&](int, const std::string&) { delivered = true; });
    for (int i = 0; i < 200 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.Requests().size(), 1u); // the request hangs on a server that never answers
    const auto start = std::chrono::steady_clock::now();
    // Destroying the fetch must return in under 500 ms while the request still hangs. The
    // processEvents after it proves no callback was left queued.
    fetch.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);

    // One that finishes delivers on the context's thread.
    LocalHttpServer answering({{"/news", {200, "<vskads></vskads>"}}});
    std::string got;
    fetch = std::make_unique<DelayedFetch>(&context, 0, answering.Url("/news"),
                                           [&](int downloaded, const std::string& text) { got = std::to_string(downloaded) + text; });
    // The result arrives through the context's event loop, so events are processed for up to two
    // seconds. The 1 in the expected text is the downloaded flag.
    for (int i = 0; i < 400 && got.empty(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, "1<vskads></vskads>");
}

} // namespace
