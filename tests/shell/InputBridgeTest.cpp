/*
 * Feeds hand-made SDL events to the input bridge and checks what arrives in the engine: touches at
 * a recording delegate, edits in the focused text field and the caret rectangle meant for the IME.
 * The fixture opens a hidden window, tells the Director its size and registers the recorder.
 * Events go in through send(), and the touch tests call flush() before they read the log. Director
 * and TouchDispatcher are shared objects, so TearDown puts both back.
 */
#include "engine/Director.h"
#include "engine/FontCache.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/GraphicsContext.h"
#include "shell/InputBridge.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Recorder : StandardTouchDelegate {
    void touchesBegan(const TouchSet& touches) override { record("began", touches); }
    void touchesMoved(const TouchSet& touches) override { record("moved", touches); }
    void touchesEnded(const TouchSet& touches) override { record("ended", touches); }
    void touchesCancelled(const TouchSet& touches) override { record("cancelled", touches); }
    // Writes one line for each delivered set, with the positions cut to whole numbers. Two touches
    // in one set give "began (240,320) (720,320)", so the log shows the grouping as well as the
    // order.
    void record(const char* phase, const TouchSet& touches)
    {
        std::string line = phase;
        for (Touch* t : touches)
            line += " (" + std::to_string(int(t->location().x)) + "," + std::to_string(int(t->location().y)) + ")";
        log.push_back(line);
    }
    std::vector<std::string> log;
};

class InputBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GraphicsOptions options;
        options.hidden = true;
        std::string error;
        context = GraphicsContext::create(options, &error);
        ASSERT_TRUE(context) << error;
        // Design coordinates depend on this size, so it has to be set before the first event is
        // sent. It is the drawable's size in pixels, which can differ from the window's size.
        Director::shared().setFrameSize(context->drawableSize());
        TouchDispatcher::shared().addStandardDelegate(&recorder, 0);
    }
    void TearDown() override
    {
        // The recorder dies with the fixture while the dispatcher lives on, so it must not stay
        // registered.
        TouchDispatcher::shared().removeAllDelegates();
        Director::shared().setFrameSize({});
        context.reset();
    }
    void send(const SDL_Event& event) { bridge.handle(event, context->window()); }
    // SDL_Event is a union, so the type decides which member may be filled. A "which" of
    // SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a finger.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window from its top left: 0.25, 0.5 in a 960
    // by 640 design is (240,320).
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    std::unique_ptr<GraphicsContext> context;
    Recorder recorder;
    InputBridge bridge;
};

} // namespace

// The mouse is one touch while the left button is down, in design units from the bottom left;
// a press and release within one frame still arrive in order.
TEST_F(InputBridgeTest, MouseIsOneTouch)
{
    send(mouse(SDL_MOUSEMOTION, 10, 10));  // no button: nothing
    // Window y runs down and design y runs up: 0 becomes 640, and the press at 540 further on
    // becomes 100.
    send(mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
    send(mouse(SDL_MOUSEMOTION, 480, 320));
    send(mouse(SDL_MOUSEBUTTONUP, 960, 640));
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, 540));
    send(mouse(SDL_MOUSEBUTTONUP, 100, 540));
    bridge.flush();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"began (0,640)", "moved (480,320)", "ended (960,0)",
                                                      "began (100,100)", "ended (100,100)"}));
}

// Fingers that touch down together reach the receivers as one set; the mouse events a touch
// screen also sends are ignored.
TEST_F(InputBridgeTest, FingersThatTouchTogetherAreOneSet)
{
    send(finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
    send(mouse(SDL_MOUSEBUTTONDOWN, 240, 320, SDL_TOUCH_MOUSEID));
    send(finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f));
    bridge.flush();
    // A quarter from the top is 160 of 640, which is 480 from the bottom.
    send(finger(SDL_FINGERMOTION, 7, 0.25f, 0.25f));
    send(finger(SDL_FINGERUP, 9, 0.75f, 0.5f));
    bridge.flush();
    // Finger 9 has been lifted, so only finger 7 is left to cancel, at its last position.
    bridge.cancelAll();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"began (240,320) (720,320)", "moved (240,480)",
                                                      "ended (720,320)", "cancelled (240,480)"}));
}

// The desktop's editing keys reach the focused field: arrows, Home and End move the caret,
// Delete and Backspace remove around it, Ctrl+V pastes the clipboard at it (V alone does not).
TEST_F(InputBridgeTest, EditingKeysAndPasteReachTheFocusedField)
{
    RefPtr<TextField> field(TextField::create("名前", FontCache::kDefaultFont, 24, {300, 40}));
    ASSERT_TRUE(field);
    field->attachWithIME();
    auto key = [&](SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        send(e);
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "abcd", sizeof(text.text.text));
    send(text);
    // The line break is there to be dropped: the paste must put only the two characters into the
    // single-line field.
    ASSERT_EQ(SDL_SetClipboardText("名\n前"), 0) << SDL_GetError();
    struct Step {
        SDL_Keycode sym;
        Uint16 mod;
        const char* text;
        // Counted in bytes of UTF-8, not in characters. Each of the two pasted characters takes
        // three, so after "b名前" the caret is at 1 + 6 = 7, and one Backspace moves it to 4.
        size_t caret;
    };
    // The steps share one field, so each expects the text and caret left by the step before; their
    // order matters.
    const Step steps[] = {
        {SDLK_LEFT, KMOD_NONE, "abcd", 3},      {SDLK_HOME, KMOD_NONE, "abcd", 0},   {SDLK_DELETE, KMOD_NONE, "bcd", 0},
        {SDLK_RIGHT, KMOD_NONE, "bcd", 1},      {SDLK_v, KMOD_LCTRL, "b名前cd", 7},  {SDLK_v, KMOD_NONE, "b名前cd", 7},
        {SDLK_BACKSPACE, KMOD_NONE, "b名cd", 4}, {SDLK_END, KMOD_NONE, "b名cd", 6},
    };
    for (const Step& s : steps) {
        key(s.sym, s.mod);
        EXPECT_EQ(field->string(), s.text) << SDL_GetKeyName(s.sym);
        EXPECT_EQ(field->caretPosition(), s.caret) << SDL_GetKeyName(s.sym);
    }
    key(SDLK_RETURN);
    EXPECT_FALSE(field->isEditing());
}

// The IME's candidate window goes where the caret is: the rectangle handed to SDL maps back
// (through the same conversion as the mouse) onto the caret, and follows it as it moves.
TEST_F(InputBridgeTest, TextInputRectangleFollowsTheCaret)
{
    SDL_Rect rect{};
    EXPECT_FALSE(InputBridge::caretWindowRect(context->window(), rect)) << "no focused field";
    RefPtr<TextField> field(TextField::create("名前", FontCache::kDefaultFont, 24, {300, 40}));
    ASSERT_TRUE(field);
    field->setPosition({400, 300});
    field->attachWithIME();
    int previousX = -1;
    // Each text is added to the last, so the field holds "", "ab" and then "ababcdef". The empty
    // one tests the caret in an empty field.
    for (const char* typed : {"", "ab", "abcdef"}) {
        TextInput::shared().insertText(typed);
        ASSERT_TRUE(InputBridge::caretWindowRect(context->window(), rect));
        const Rect caret = field->caretSceneRect();
        int pw = 0, ph = 0, w = 0, h = 0;
        SDL_GL_GetDrawableSize(context->window(), &pw, &ph);
        SDL_GetWindowSize(context->window(), &w, &h);
        // SDL's rectangle is in window units, but convertToDesign() takes drawable pixels. A 1920
        // pixel drawable in a 960 wide window gives a factor of 2.
        const float toPixels = w > 0 ? float(pw) / float(w) : 1.0f;
        // The lower edge is y + h because window y runs down; the caret's origin is its bottom
        // left corner.
        const Vec2 bottomLeft = Director::shared().convertToDesign({rect.x * toPixels, (rect.y + rect.h) * toPixels});
        // The tolerance covers the rounding of the rectangle to whole window units.
        EXPECT_NEAR(bottomLeft.x, caret.origin.x, 1.5f) << typed;
        EXPECT_NEAR(bottomLeft.y, caret.origin.y, 1.5f) << typed;
        EXPECT_GT(rect.x, previousX) << typed;
        previousX = rect.x;
    }
    field->detachWithIME();
}
