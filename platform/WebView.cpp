/*
 * Shows a simplified HTML page, local or fetched, as text labels inside a clipped, scrollable
 * rectangle. Each load ends in a page of blocks and links, from which the layout rebuilds all
 * labels; scrolling then only moves their common parent. A registry keeps the views alive and a
 * single poll carries them from scene to scene until they are destroyed. Touches either drag the
 * content or, when they stay near their start, open the link under them.
 */
#include "platform/WebView.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/FontCache.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/TextLayout.h"
#include "platform/MainThread.h"
#include "platform/PageFetcher.h"
#include "platform/SystemOpener.h"
#include "platform/UrlText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr float kTextSize = 22;
constexpr float kPadding = 16;
constexpr float kParagraphGap = 14;
constexpr float kListIndent = 24;
// A touch that strays further than this from its start is a drag, and no link opens on release.
constexpr float kTapSlop = 5;
// Above every game overlay, as a platform view over the game's surface is.
constexpr int kZOrder = INT_MAX;
constexpr int kTouchPriority = TouchDispatcher::kMinPriority + 1;

} // namespace

// The web views that exist, kept alive until destroyed, each moved onto the scene shown.
struct WebViewRegistry {
    // These references keep a view alive while it has no parent, as between two scenes; destroy()
    // drops them.
    static std::vector<RefPtr<WebView>>& views()
    {
        static std::vector<RefPtr<WebView>> list;
        return list;
    }
    static bool& following()
    {
        static bool active = false;
        return active;
    }
    static void follow()
    {
        // One poll serves every view. The flag stops a second from starting and is cleared when
        // the list runs empty, so the next view created starts a new one.
        if (following())
            return;
        following() = true;
        main_thread::pollUntil([] {
            Scene* scene = Director::shared().runningScene();
            // Walks a copy, so the loop stays valid if moving a view changes the registry, and the
            // view is held while it has no parent.
            for (RefPtr<WebView> view : std::vector<RefPtr<WebView>>(views())) {
                if (scene && view->parent() != scene) {
                    view->removeFromParent(false);
                    scene->addChild(view.get(), kZOrder);
                }
            }
            if (views().empty()) {
                following() = false;
                return true;
            }
            return false;
        });
    }
};

WebView* WebView::create()
{
    auto* view = makeAutoreleased<WebView>();
    WebViewRegistry::views().push_back(view);
    WebViewRegistry::follow();
    // Without a running scene the view stays unattached until the poll finds one.
    if (Scene* scene = Director::shared().runningScene())
        scene->addChild(view, kZOrder);
    return view;
}

WebView::WebView()
{
    // Labels go into content_, which scrolls inside the fixed clip_.
    clip_ = ClippingNode::create(Rect{0, 0, 0, 0});
    addChild(clip_);
    content_ = Node::create();
    clip_->addChild(content_);
}

WebView::~WebView() = default;

void WebView::setRect(float x, float y, float width, float height)
{
    x_ = x;
    y_ = y;
    // Negative sizes become 0 so that the layout and the hit test get a valid rectangle.
    setContentSize({std::max(0.0f, width), std::max(0.0f, height)});
    layout();
}

void WebView::loadFile(const std::string& path)
{
    fetch_.reset();
    address_ = path;
    bool ok = false;
    std::string html = FileUtils::readFileAt(path, &ok);
    if (!ok) {
        showMessage("ページを表示できません\n" + path);
        return;
    }
    show(html, path);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl)
{
    // Abandons a transfer still under way: its poll finds that fetch_ no longer matches and drops
    // the result.
    fetch_.reset();
    fetchBusy_.release();
    const std::string scheme = url_text::scheme(baseUrl);
    address_ = baseUrl;
    // Only a web address is kept as the base. Any other leaves it empty, which also keeps openLink
    // from loading local files for such a page.
    show(html, scheme == "http" || scheme == "https" ? baseUrl : std::string());
}

void WebView::loadURL(const std::string& url)
{
    std::string scheme = url_text::scheme(url);
    // An address with no scheme is taken as a local path.
    if (scheme.empty()) {
        loadFile(url);
        return;
    }
    if (scheme == "file") {
        loadFile(url.substr(url.rfind("file://", 0) == 0 ? 7 : 5));
        return;
    }
    if (scheme != "http" && scheme != "https") {
        address_ = url;
        showMessage("ページを表示できません\n" + url);
        return;
    }
    address_ = url;
    showMessage("読み込み中…");
    auto fetch = PageFetch::start(url_text::encodeUnsafeBytes(url));
    fetch_ = fetch;
    fetchBusy_ = engine::IdlingResources::busy("page fetch " + url);
    // The poll holds a reference, so the view outlives the transfer even if it is destroyed
    // meanwhile.
    RefPtr<WebView> self(this);
    main_thread::pollUntil([self, fetch] {
        if (!fetch->done())
            return false;
        // A later load or destroy replaced this transfer: its page is not wanted.
        if (self->fetch_ == fetch)
            self->finishFetch();
        return true;
    });
}

void WebView::finishFetch()
{
    std::shared_ptr<PageFetch> fetch = std::move(fetch_);
    fetchBusy_.release();
    // A load begun after destroy() still arrives here, and its page is dropped.
    if (destroyed_)
        return;
    if (!fetch->ok()) {
        showMessage("ページを表示できません\n" + fetch->error());
        return;
    }
    // Uses the address after redirects, since relative links belong to the page that really
    // answered.
    show(fetch->body(), fetch->finalUrl());
}

void WebView::destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    fetch_.reset();
    fetchBusy_.release();
    // Removing the view from its parent and the registry may drop the last other references; this
    // one keeps the object alive until the method returns.
    RefPtr<WebView> keep(this);
    removeFromParent(true);
    auto& views = WebViewRegistry::views();
    views.erase(std::remove(views.begin(), views.end(), keep), views.end());
}

void WebView::show(const std::string& html, const std::string& base)
{
    base_ = base;
    page_ = extractHtmlText(html);
    scroll_ = 0;
    layout();
}

void WebView::showMessage(const std::string& message)
{
    // The message replaces the whole page, so the links and base of the previous one cannot be
    // used from it.
    page_ = HtmlText{};
    page_.text = message;
    page_.blocks.push_back({HtmlBlock::Kind::Paragraph, {{message, false}}});
    base_.clear();
    scroll_ = 0;
    layout();
}

// Rebuilds every label from page_, so it must run after a change of page or rectangle. The
// content's origin is its top edge: cursor counts down from there and labels sit at negative y,
// the first at -16.
void WebView::layout()
{
    const Size size = contentSize();
    Size visible = Director::shared().visibleSize();
    // y_ is measured from the top of the screen, node positions from the bottom: with a visible
    // height of 640, y_ 100 and a height of 300, the view sits at 240.
    setPosition({x_, visible.height - y_ - size.height});
    clip_->setStencilRect(Rect{0, 0, size.width, size.height});
    content_->removeAllChildren();
    // Must be emptied together with the labels it points to, as the hit test would otherwise use
    // removed nodes.
    linkNodes_.clear();
    float width = std::max(1.0f, size.width - 2 * kPadding);
    float cursor = kPadding;  // from the top of the content
    auto place = [&](Label* label) {
        if (!label)
            return;
        label->setAnchorPoint({0, 1});
        label->setPosition({kPadding, -cursor});
        content_->addChild(label);
        cursor += label->contentSize().height + kParagraphGap;
    };
    // One label per block (per styled piece of a line where bold and plain text mix) keeps
    // every texture small whatever the page's length.
    for (const HtmlBlock& block : page_.blocks) {
        const float size = block.kind == HtmlBlock::Kind::Heading1 ? kTextSize * 1.45f
            : block.kind == HtmlBlock::Kind::Heading2                 ? kTextSize * 1.25f
            : block.kind == HtmlBlock::Kind::Heading3                 ? kTextSize * 1.1f
                                                                      : kTextSize;
        const bool heading = block.kind != HtmlBlock::Kind::Paragraph && block.kind != HtmlBlock::Kind::ListItem;
        const float indent = block.kind == HtmlBlock::Kind::ListItem ? kListIndent : 0;
        // The bullet does not advance the cursor, so the item's first line starts at the same
        // height, 24 further right.
        if (indent > 0) {
            if (Label* bullet = Label::create("・", kFont, size)) {
                bullet->setColor(Color3B::black());
                bullet->setAnchorPoint({0, 1});
                bullet->setPosition({kPadding, -cursor});
                content_->addChild(bullet);
            }
        }
        const float blockWidth = std::max(1.0f, width - indent);
        // A block in a single style can be one wrapped label; only one that mixes bold and plain
        // needs placing piece by piece.
        bool mixed = false;
        for (const HtmlRun& run : block.runs)
            mixed = mixed || run.bold != block.runs.front().bold;
        if (!mixed) {
            Label* label = Label::create(block.text(), kFont, size, {blockWidth, 0});
            if (!label)
                continue;
            label->setColor(Color3B::black());
            label->setBold(heading || block.runs.front().bold);
            label->setAnchorPoint({0, 1});
            label->setPosition({kPadding + indent, -cursor});
            content_->addChild(label);
            // A heading gets half the gap, 7 instead of 14, which ties it to the text it
            // introduces.
            cursor += label->contentSize().height + (heading ? kParagraphGap / 2 : kParagraphGap);
            continue;
        }
        cursor += placeMixedBlock(block, size, kPadding + indent, cursor, blockWidth) + kParagraphGap;
    }
    for (size_t i = 0; i < page_.links.size(); ++i) {
        const HtmlLink& link = page_.links[i];
        // Numbered from 1 to match the markers in the page text; a link without text shows its
        // address instead.
        std::string caption = "[" + std::to_string(i + 1) + "] " + (link.text.empty() ? link.href : link.text);
        Label* label = Label::create(caption, kFont, kTextSize, {width, 0});
        if (!label)
            continue;
        label->setColor({0, 0, 204});
        place(label);
        // Pairs the label with its index into page_.links, which touchEnded passes on to openLink.
        linkNodes_.emplace_back(label, i);
    }
    contentHeight_ = cursor;
    // New content may be shorter or the view taller, so the old scroll position is brought back
    // into range.
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll());
    // At scroll 0 the content's top edge meets the view's top; a larger scroll raises it and
    // uncovers what lies below.
    content_->setPosition({0, size.height + scroll_});
}

// Places the pieces from left and top, both measured in the content, and returns the height used,
// so that the caller can move its cursor on.
float WebView::placeMixedBlock(const HtmlBlock& block, float size, float left, float top, float width)
{
    // Wrapped as plain text, then each line drawn piece by piece in its runs' styles.
    const std::string text = block.text();
    // For the runs "Tap " and bold "here" this holds (0, plain) and (4, bold), so byte 5 is found
    // to be bold.
    std::vector<std::pair<size_t, bool>> starts;  // byte offset where each run starts, bold
    size_t offset = 0;
    for (const HtmlRun& run : block.runs) {
        starts.emplace_back(offset, run.bold);
        offset += run.text.size();
    }
    // The run holding a byte: the last one starting at or before it (starts ascend).
    auto boldAt = [&](size_t at) {
        auto after = std::upper_bound(starts.begin(), starts.end(), at,
                                      [](size_t offset, const std::pair<size_t, bool>& run) { return offset < run.first; });
        return after != starts.begin() && std::prev(after)->second;
    };
    TTF_Font* font = FontCache::shared().font(kFont, int(std::lround(size)));
    const TextLayout lines = layoutText(font, text, int(width));
    float y = top;
    size_t searchFrom = 0;
    for (const TextLine& line : lines.lines) {
        // Finds each line again in the full text, since style offsets count from its start.
        // Searching on from the previous line's end keeps a repeated word from matching too early
        // and passes over whatever wrapping left out.
        size_t at = text.find(line.text, searchFrom);
        if (at == std::string::npos)
            at = searchFrom;
        searchFrom = at + line.text.size();
        float x = left;
        size_t i = 0;
        while (i < line.text.size()) {
            const bool bold = boldAt(at + i);
            size_t j = i;
            // The first byte has the style being compared, so j moves on by at least one and the
            // outer loop ends.
            while (j < line.text.size() && boldAt(at + j) == bold)
                ++j;
            if (Label* piece = Label::create(line.text.substr(i, j - i), kFont, size)) {
                piece->setColor(Color3B::black());
                piece->setBold(bold);
                piece->setAnchorPoint({0, 1});
                piece->setPosition({x, -y});
                content_->addChild(piece);
                // The next piece starts where this one's measured width ends.
                x += piece->contentSize().width;
            }
            i = j;
        }
        // Steps by the layout's line height rather than a label's, so lines stay evenly spaced
        // whatever pieces they hold.
        y += float(lines.lineHeight);
    }
    return y - top;
}

float WebView::maxScroll() const
{
    // Content 900 high in a view of 300 can scroll by 600; content that fits cannot scroll at all.
    return std::max(0.0f, contentHeight_ - contentSize().height);
}

void WebView::scrollBy(float dy)
{
    scroll_ = std::clamp(scroll_ + dy, 0.0f, maxScroll());
    content_->setPosition({0, contentSize().height + scroll_});
}

void WebView::scrollAt(Vec2 point, float dy)
{
    // Goes through a copy that holds references; overlapping views under the point all scroll.
    for (RefPtr<WebView> view : std::vector<RefPtr<WebView>>(WebViewRegistry::views()))
        if (view->isVisible() && view->containsScenePoint(point))
            view->scrollBy(dy);
}

bool WebView::containsScenePoint(Vec2 point) const
{
    Vec2 local = convertToNodeSpace(point);
    return local.x >= 0 && local.y >= 0 && local.x <= contentSize().width && local.y <= contentSize().height;
}

bool WebView::touchBegan(Touch* touch)
{
    // A hidden ancestor hides the view too, so the whole chain must be visible before a touch is
    // accepted.
    for (const Node* n = this; n; n = n->parent())
        if (!n->isVisible())
            return false;
    if (!containsScenePoint(touch->location()))
        return false;
    dragging_ = false;
    return true;
}

void WebView::touchMoved(Touch* touch)
{
    // Measured from where the touch began, and never unset during it: dragging away and back is
    // still no tap.
    Vec2 moved = touch->location() - touch->startLocation();
    if (moved.length() > kTapSlop)
        dragging_ = true;
    // Content follows the finger: dragging up shows what is further down.
    scrollBy(touch->delta().y);
}

void WebView::touchEnded(Touch* touch)
{
    if (dragging_)
        return;
    for (const auto& [node, index] : linkNodes_) {
        // Converting into the label's own space takes the current scroll into account.
        Vec2 local = node->convertToNodeSpace(touch->location());
        if (local.x >= 0 && local.y >= 0 && local.x <= node->contentSize().width && local.y <= node->contentSize().height) {
            // Opening a local page rebuilds linkNodes_, the list being walked, so the method must
            // return at once.
            openLink(index);
            return;
        }
    }
}

void WebView::openLink(size_t index)
{
    // A copy of its own, because loading another page replaces page_ and its links.
    std::string target = resolveLink(base_, page_.links[index].href);
    std::string scheme = url_text::scheme(target);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        SystemOpener::openURL(target);
        return;
    }
    // Another page beside a local page opens in the view itself.
    if (scheme.empty() && !base_.empty() && url_text::scheme(base_).empty()) {
        // The file name ends at the fragment or query: "help.html#top" loads "help.html". With
        // neither, the whole target is used.
        size_t cut = target.find_first_of("#?");
        loadFile(target.substr(0, cut));
    }
}

void WebView::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, kTouchPriority, true);
    // The position depends on the screen's visible height, so it is worked out afresh when the
    // view enters a scene.
    layout();
}

void WebView::onExit()
{
    // Undoes the registration made in onEnter, so a view outside the scene gets no touches.
    TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    Node::onExit();
}

void WebView::draw(Renderer& renderer, const Transform& world)
{
    // Paints the white ground for the labels, which are nodes of their own.
    LayerColor::fillRect(renderer, world, contentSize(), {255, 255, 255, 255});
}
