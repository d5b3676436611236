#pragma once

#include "engine/Array.h"
#include "engine/Ref.h"
#include "widgets/ListPage.h"

#include <string>

namespace engine {
class Sprite;
}
class ScrollNode;

// Page 2400, the story album: the past events, then the stories of one, each replayed in the
// story scene, which brings the player back to the same list.
class PageAlbum : public ListPage {
public:
    static constexpr int kEventLevel = -1;
    static constexpr int kLockedTag = -1;
    static constexpr const char* kAlbumFile = "GDT_album.json";
    static constexpr const char* kOutdated = "更新されたデータがあります\n新しいデータをダウンロードをします";

    // `albumPage`: kEventLevel, or the event whose stories are shown (a return from a story).
    static PageAlbum* create(int albumPage = kEventLevel);

    // The album read from its text: none when it does not parse as an array of events.
    static engine::Array* parseAlbum(const std::string& text);
    // Whether a story array is open with these clear flags (an empty key is always open).
    static bool isOpen(const engine::Array* story, const engine::Dictionary* clearFlg);
    static int openStories(const engine::Array* stories, const engine::Dictionary* clearFlg);

    int albumPage() const { return albumPage_; }
    bool isReady() const { return ready_; }
    engine::Array* album() const { return album_.get(); }
    ScrollNode* list() const { return list_; }

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "PageAlbum"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    explicit PageAlbum(int albumPage) : albumPage_(albumPage) {}
    void build();
    void draw();
    void drawEvents();
    void drawStories(int event);
    void play(const engine::Array* story);
    engine::Array* storiesOf(int event) const;

    int albumPage_;
    engine::Node* holder_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::RefPtr<engine::Array> album_;
    bool ready_ = false;
};
