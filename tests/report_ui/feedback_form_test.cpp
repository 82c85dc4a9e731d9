// The feedback popup: what reaches the comment handler when the user confirms, and what does not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <map>

#include "tests/net/raw_server.h"
#include "report/feedback.h"
#include "report/report_threads.h"
#include "report/ui/feedback_form.h"
#include "report/ui/secondary_click.h"
#include "mainwindow/main_scene.h"
#include "scene/scene_view.h"

using namespace Qt::StringLiterals;
using testing_net::RawServer;

namespace {

// The size is passed explicitly because the string_view need not end in a NUL.
const QString kPlaceholder = QString::fromUtf8(report::kContactPlaceholder.data(),
                                               qsizetype(report::kContactPlaceholder.size()));

// Takes everything after the first blank line as the body, splits it on '&' and percent-decodes
// each name and value. A repeated name keeps its last value.
std::map<std::string, std::string> formFields(const std::string& request)
{
    const auto blank = request.find("\r\n\r\n");
    const std::string body = blank == std::string::npos ? std::string() : request.substr(blank + 4);
    std::map<std::string, std::string> fields;
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const auto eq = pair.indexOf('=');
        fields[QByteArray::fromPercentEncoding(pair.left(eq)).toStdString()] =
            QByteArray::fromPercentEncoding(pair.mid(eq + 1)).toStdString();
    }
    return fields;
}

// Compares the UTF-8 form of the text with each entry of kReadyMadeSuggestions and is true on an
// exact match.
bool isReadyMade(const QString& text)
{
    return std::any_of(report::kReadyMadeSuggestions.begin(), report::kReadyMadeSuggestions.end(),
                       [&](std::string_view s) { return text.toStdString() == s; });
}

class FeedbackFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = mainwindow::loadMainScene();
        f = &main->form;
        // Shows the player panel in place of the main one, so the feedback controls are part of
        // the visible scene.
        f->pnlMain->setVisible(false);
        f->pnFmPlay->setVisible(true);
        view = std::make_unique<scene::SceneView>(main->scene);
        view->show();
        auto sources = std::make_shared<report::ReportSources>();
        // Only the feedback address is filled in; it points at this fixture's local server.
        sources->feedbackUrl = server.url("/bbs/wp-comments-post.php");
        form = std::make_unique<report::FeedbackForm>(*f, sources);
    }
    // Every report thread must end here, while the server member still exists to receive its
    // request.
    void TearDown() override { EXPECT_TRUE(report::waitForReports(std::chrono::seconds(60))); }

    // Runs `handler` while the popup, once open, gets `whileOpen` and then the click on `closer`.
    void answerPopup(const std::function<void()>& handler, scene::PictureButton* closer,
                     const std::function<void()>& whileOpen = {})
    {
        bool answered = false;
        // The zero-delay timer can only run once handler() enters the event loop. The check on
        // answered afterwards therefore requires handler() to keep running events until the popup
        // is closed.
        QTimer::singleShot(0, view.get(), [&] {
            EXPECT_TRUE(f->MessagePopup1->isOpen());
            if (whileOpen)
                whileOpen();
            closer->click();
            answered = true;
        });
        handler();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(f->MessagePopup1->isOpen());
    }

    // Every feedback that arrived, once all report threads have ended.
    std::vector<std::map<std::string, std::string>> arrived()
    {
        // Parsing waits for every report thread, so requests still in flight are counted as well.
        EXPECT_TRUE(report::waitForReports(std::chrono::seconds(60)));
        std::vector<std::map<std::string, std::string>> out;
        for (const std::string& request : server.requests())
            out.push_back(formFields(request));
        return out;
    }

    // Declared first so that it is built before, and destroyed after, the scene, view and form
    // below.
    RawServer server{[](const std::string&) { return RawServer::response(200, "ok"); }};
    std::unique_ptr<mainwindow::MainScene> main;
    // This points into main->form and stays valid only while main lives.
    mainwindow::MainForm* f = nullptr;
    std::unique_ptr<scene::SceneView> view;
    std::unique_ptr<report::FeedbackForm> form;
};

TEST_F(FeedbackFormTest, ConfirmingTheUntouchedFormSendsThePlaceholderAndTheReadyMadeText)
{
    QString shown;
    // The suggestion box is read while the popup is still open, because that is the text the
    // confirmation sends.
    answerPopup([&] { form->btnFmPlay_SuggestClick(); }, f->btn_ok, [&] { shown = f->mmoSuggest->text(); });
    EXPECT_TRUE(isReadyMade(shown)) << shown.toStdString();

    ASSERT_TRUE(server.waitForRequests(1));
    const auto sent = arrived();
    ASSERT_EQ(sent.size(), 1u);
    // A rfind from position 0 equal to 0 is a prefix test on the request line.
    EXPECT_EQ(server.requests()[0].rfind("POST /bbs/wp-comments-post.php HTTP/1.0\r\n", 0), 0u);
    // The contact box was never touched, so its placeholder text is sent as the email.
    EXPECT_EQ(sent[0].at("email"), kPlaceholder.toStdString());
    EXPECT_EQ(sent[0].at("comment"), shown.toStdString());
    EXPECT_EQ(sent[0].at("author"), "匿名乐迷");
}

TEST_F(FeedbackFormTest, LinesOfBothBoxesRunTogetherAndSeparatorsStayInTheirField)
{
    struct Case {
        QString contact, suggestion;
        std::string email, comment;
    };
    const std::vector<Case> cases = {
        {u"me@example.org"_s, u"abc\ndef"_s, "me@example.org", "abcdef"},
        {u"qq\r\n12345\n"_s, u"first\r\n\r\nlast\n"_s, "qq12345", "firstlast"},
        {u"a=b"_s, u"x & y + z"_s, "a=b", "x & y + z"},
    };
    for (const Case& c : cases)
        answerPopup([&] { form->btnFmPlay_SuggestClick(); }, f->btn_ok, [&] {
            f->mmoNo->setText(c.contact);
            f->mmoSuggest->setText(c.suggestion);
        });
    ASSERT_TRUE(server.waitForRequests(cases.size()));
    auto sent = arrived();
    ASSERT_EQ(sent.size(), cases.size());
    // Each report runs on a thread of its own, so they may arrive in any order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        auto found = std::find_if(sent.begin(), sent.end(), [&](const auto& fields) {
            // Five fields (submit, comment_post_ID, author, email, comment) means no separator
            // inside a box split off an extra field.
            return fields.at("email") == c.email && fields.at("comment") == c.comment && fields.size() == 5;
        });
        EXPECT_NE(found, sent.end());
    }
}

TEST_F(FeedbackFormTest, CancelAndTheSecondaryWayInSendNothingAndKeepTheTexts)
{
    // Cancel after editing: nothing sent, both boxes keep what the user wrote.
    answerPopup([&] { form->btnFmPlay_SuggestClick(); }, f->btn_cancer, [&] {
        f->mmoNo->setText(u"kept"_s);
        f->mmoSuggest->setText(u"edited"_s);
    });
    EXPECT_EQ(f->mmoNo->text(), u"kept"_s);
    EXPECT_EQ(f->mmoSuggest->text(), u"edited"_s);

    // The secondary way in shows the box as it was and sends nothing, even when confirmed.
    QString shown;
    // Confirming here must not send anything; arrived() at the end checks that no request came
    // from any of the six openings.
    answerPopup([&] { form->btnFmPlay_SuggestContextClick(); }, f->btn_ok, [&] { shown = f->mmoSuggest->text(); });
    EXPECT_EQ(shown, u"edited"_s);

    // The ordinary way in refills the box again, whatever the user had made of it.
    for (int opening = 0; opening < 4; ++opening)
        answerPopup([&] { form->btnFmPlay_SuggestClick(); }, f->btn_cancer, [&] {
            // Each ordinary opening replaces the "edited again" left by the previous one with a
            // ready-made text.
            EXPECT_TRUE(isReadyMade(f->mmoSuggest->text()));
            f->mmoSuggest->setText(u"edited again"_s);
        });
    EXPECT_EQ(f->mmoNo->text(), u"kept"_s);
    EXPECT_TRUE(arrived().empty());
}

TEST_F(FeedbackFormTest, ContactPlaceholderClearsOnEntryAndReturnsWhenLeftEmpty)
{
    f->mmoNo->setHandler(scene::SceneEvent::EnterFocus, [&](scene::Element&) { form->mmoNoEnterFocus(); });
    f->mmoNo->setHandler(scene::SceneEvent::KillFocus, [&](scene::Element&) { form->mmoNoKillFocus(); });
    struct Case {
        QString before, whileFocused, typed, after;
    };
    const std::vector<Case> cases = {
        {kPlaceholder, {}, {}, kPlaceholder},                         // entered and left untouched
        {kPlaceholder, {}, u"me@example.org"_s, u"me@example.org"_s},
        {u"me@example.org"_s, u"me@example.org"_s, {}, kPlaceholder},  // typed text erased
        {kPlaceholder + u" "_s, kPlaceholder + u" "_s, kPlaceholder + u" "_s, kPlaceholder + u" "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.typed.toStdString());
        f->mmoNo->setText(c.before);
        main->scene.setFocus(f->mmoNo);
        EXPECT_EQ(f->mmoNo->text(), c.whileFocused);
        f->mmoNo->setText(c.typed);
        main->scene.setFocus(f->mmoSuggest);
        EXPECT_EQ(f->mmoNo->text(), c.after);
    }
}

TEST_F(FeedbackFormTest, RightButtonOnTheFeedbackButtonTakesTheSecondaryWayAndLeftStaysAClick)
{
    int clicks = 0, secondary = 0;
    f->btnFmPlay_Suggest->setHandler(scene::SceneEvent::Click, [&](scene::Element&) { ++clicks; });
    new report::SecondaryClick(*view, *f->btnFmPlay_Suggest, [&] { ++secondary; });
    // The centres are mapped to scene coordinates so the synthetic events land inside, or outside,
    // the feedback button.
    const QPointF inside = f->btnFmPlay_Suggest->mapTo(nullptr, f->btnFmPlay_Suggest->localRect().center());
    const QPointF outside = f->btnFmPlay_Set->mapTo(nullptr, f->btnFmPlay_Set->localRect().center());
    auto press = [&](Qt::MouseButton button, QPointF at) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press carries the button in its held-buttons set and the release carries none,
            // as a real click would.
            QMouseEvent event(type, at, view->mapToGlobal(at), button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &event);
        }
        // Lets queued work run, so handlers that are posted rather than called directly have fired
        // before the counts are checked.
        QCoreApplication::processEvents();
    };
    press(Qt::RightButton, inside);
    EXPECT_EQ(secondary, 1);
    EXPECT_EQ(clicks, 0);
    press(Qt::LeftButton, inside);
    EXPECT_EQ(clicks, 1);
    // A right press on another button must not reach the secondary handler.
    press(Qt::RightButton, outside);
    EXPECT_EQ(secondary, 1);
}

}  // namespace
