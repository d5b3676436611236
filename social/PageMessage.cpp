/*
 * Lists the player's support threads and shows message pages in a web view. Two kinds of request
 * run here: a login command that refreshes GlobalConfig and rebuilds the rows through
 * updateComplete and loadThread, and a page request whose text comes back through
 * NotificationCenter to showMessage. Entering the page starts the first; the second follows a tap,
 * or the refresh itself when there are no threads. The web view lives from onEnter to onExit and
 * stays hidden until a page request is answered.
 */
#include "social/PageMessage.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "net/ApiReply.h"
#include "net/QPHttpRequest.h"
#include "platform/Mailer.h"
#include "platform/UrlText.h"
#include "platform/WebView.h"
#include "records/ArrayRead.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

PageMessage* PageMessage::create()
{
    auto* page = new PageMessage();
    page->autorelease();
    page->build();
    return page;
}

// Cuts the address before its path. With "://" at index 5 the search for the next slash starts at
// 8, past the separator's own slashes. An address without a path comes back whole, one without
// "://" gives an empty string.
std::string PageMessage::origin(const std::string& apiUrl)
{
    const size_t scheme = apiUrl.find("://");
    if (scheme == std::string::npos) return {};
    const size_t path = apiUrl.find('/', scheme + 3);
    return path == std::string::npos ? apiUrl : apiUrl.substr(0, path);
}

std::string PageMessage::messageUrl(const std::string& apiUrl)
{
    return origin(apiUrl) + "/message/list";
}

// Puts the user id on the first line, so support can tell whose mail it is, then the prompt line
// and an empty line before the player's text.
std::string PageMessage::mailBody(const std::string& userId)
{
    return userId + "\n▽▼▽▼▽▼以下にお問い合せ内容を記述して下さい▽▼▽▼▽▼\n\n";
}

void PageMessage::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("option_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "base_title.png");
    list_ = ScrollNode::create(screen.width, screen.height, 0);
    list_->setCascadeOpacityEnabled(true);
    addChild(list_);
    auto button = [&](const char* name, float y) { return PageParts::addFrame(this, name, {screen.width - 50, y}); };
    reload_ = button("help_all.png", screen.height - 120);
    newest_ = button("help_new.png", screen.height - 250);
    mail_ = button("help_mail.png", screen.height - 400);
    mail_->setScale(0.45f);
}

void PageMessage::onEnter()
{
    ListPage::onEnter();
    // onExit destroys the web view, so it is made here and not in build; a page that is entered
    // again gets a new one.
    if (!webView_) {
        const Size screen = Director::shared().visibleSize();
        webView_ = WebView::create();
        webView_->setRect(screen.width / 2 - 480, 45, 840, 515);
        webView_->setVisible(false);
    }
    updateUserData();
}

void PageMessage::onExit()
{
    if (webView_) webView_->destroy();
    // showMessage and tapped test this pointer, so it must not keep pointing at the destroyed
    // view.
    webView_ = nullptr;
    ListPage::onExit();
}

// Repeats the login with the stored token to fetch fresh user data; updateComplete then redraws
// the threads from it.
void PageMessage::updateUserData()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "login");
    command->setString("token", config->token);
    command->setString("osType", "Android");
    postCommand(this, command.get(), [this](ApiReply& reply) { updateComplete(reply); });
}

void PageMessage::updateComplete(ApiReply& reply)
{
    if (reply.kind == ApiReply::Kind::Failed) {
        ErrorRestart::showError(reply.message);
        return;
    }
    // A refused refresh keeps the threads already shown.
    if (!reply.ok()) return;
    GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    loadThread();
}

// Draws one row per thread array, read by position: 0 is the id, 1 the title, 2 the date, 3 the
// unread count. The id becomes the row's tag, which tapped hands to requestPage.
void PageMessage::loadThread()
{
    const Size screen = Director::shared().visibleSize();
    Array* threads = GlobalConfig::sharedObject()->thread.get();
    const size_t count = threads ? threads->count() : 0;
    listHeight_ = PageParts::resetList(list_, count, 116, 150);
    for (size_t i = 0; i < count; ++i) {
        const Array* thread = threads->at<Array>(i);
        // Rows are placed from half the list height, so listHeight_ must be set first. With a
        // height of 1000, row 1 sits at 500 - 108 - 116 = 276.
        Sprite* row = PageParts::addFrame(list_, "help_line.png",
                                          {screen.width / 2 - 65, listHeight_ / 2 - 108 - 116.0f * static_cast<float>(i)},
                                          records::intAt(thread, 0));
        row->setCascadeOpacityEnabled(true);
        if (Label* title = PageParts::label(records::textAt(thread, 1), 28, {540, 100})) {
            title->setPosition({400, 47});
            row->addChild(title);
        }
        if (Label* date = PageParts::label(records::textAt(thread, 2), 20, {115, 23}, TextHAlignment::Center)) {
            date->setPosition({746, 32});
            row->addChild(date);
        }
        const int unread = records::intAt(thread, 3);
        if (unread > 0) {
            Sprite* badge = PageParts::addFrame(row, "GDT_menu_badge.png", {90, 90}, kBadgeTag, 2);
            badge->setCascadeOpacityEnabled(true);
            TKSutil::addNumStr(badge, std::min(unread, 99), "point_%c.png", {18, 29}, 13, 1, 0, TKSutil::kAlignRight);
        }
    }
    // With no thread to choose from, the newest messages are opened right away.
    if (count == 0) requestPage(0);
}

// Asks for one thread, or for the newest messages when threadId is 0, in which case the field is
// left out.
void PageMessage::requestPage(int threadId)
{
    // Registered before the post, so the answer finds its observer; showMessage removes it again.
    NotificationCenter::shared().addObserver(this, [this](Ref* result) { showMessage(result); }, QPHttpRequest::kNotification);
    RefPtr<Dictionary> fields(Dictionary::create());
    if (threadId != 0) fields->setInt("threadId", threadId);
    QPHttpRequest::post(messageUrl(Settings::shared().apiUrl), fields.get(), kWaiting);
}

// Takes the page text from index 1 of the answer. If the answer is no Array or holds no String
// there, the network error text is shown in its place.
void PageMessage::showMessage(Ref* result)
{
    // Comes before the web view test, so the observer goes even when the page has no view left to
    // fill.
    NotificationCenter::shared().removeObserver(this, QPHttpRequest::kNotification);
    auto* reply = dynamic_cast<Array*>(result);
    auto* text = reply ? reply->at<String>(1) : nullptr;
    if (!webView_) return;
    webView_->setVisible(true);
    // The page arrives as text and is shown with the message host as its origin: nothing is
    // written to a file, and it can reach no local file.
    webView_->loadHTMLString(text ? text->value() : std::string(GdtHttpRequest::kNetworkError),
                             messageUrl(Settings::shared().apiUrl));
}

void PageMessage::tapped(Touch* touch)
{
    if (hits(reload_, touch)) {
        // Hidden so that the refreshed rows can be seen; the next page answer shows it again.
        if (webView_) webView_->setVisible(false);
        updateUserData();
        return;
    }
    if (hits(newest_, touch)) {
        requestPage(0);
        return;
    }
    if (hits(mail_, touch)) {
        if (webView_) webView_->setVisible(false);
        Mailer::openMailer(Settings::shared().supportMail, kMailSubject, mailBody(GlobalConfig::sharedObject()->userId));
        return;
    }
    for (Node* row : list_->children()) {
        if (!hits(row, touch)) continue;
        requestPage(row->tag());
        return;
    }
}

void PageMessage::errorRestart()
{
    ErrorRestart::run();
}
