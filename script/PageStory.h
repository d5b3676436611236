#pragma once

#include "engine/Touch.h"
#include "main/GDTPageBase.h"

#include <string>
#include <vector>

// The story list: one button per character whose story line the player has opened; a button
// opens that character's quest map.
class PageStory : public GDTPageBase, public engine::StandardTouchDelegate {
public:
    static constexpr int kButtonTag = 1000;
    static constexpr const char* kAtlas = "story_images.plist";
    static constexpr const char* kBackground = "story_base.png";
    static constexpr const char* kLeaderTitle = "確認";
    static constexpr const char* kLeaderMessage = "編成でメインパーティのリーダーを設定してね！";
    static constexpr const char* kTutorial = "storySelect";

    static PageStory* create();

    // The characters the clear flags have opened, in list order ("Bras" always first).
    static std::vector<std::string> characterKeys();
    // The first entry of the main party, read with checks: 0 when there is none.
    static int mainPartyLeader();

    const std::vector<std::string>& keys() const { return keys_; }

    void pageChangeComplete() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageStory"; }

    PageStory() = default;

private:
    void build();

    std::vector<std::string> keys_;
    bool registered_ = false;
};
