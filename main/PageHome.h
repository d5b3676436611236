#pragma once

#include "main/GDTPageBase.h"

#include <string>

namespace engine {
class Array;
class Ref;
}
struct ApiReply;

// The home page: the chosen background, its particles and a character of the main party.
// Opening it refreshes the player state; when the refresh has arrived it shows what the
// player must see first: the name input, the notice page, a support message or a tutorial.
class PageHome : public GDTPageBase {
public:
    static constexpr int kBackgroundTag = 1;
    static constexpr int kParticleTag = 2;
    static constexpr int kCharacterTag = 3;
    static constexpr const char* kNameTitle = "名前を入力して下さい";
    static constexpr const char* kNameHint = "２〜８文字で名前を入力";
    static constexpr const char* kNameLengthError = "名前は２〜８文字以内で入力して下さい";

    static PageHome* create();

    // The home skeleton's base name for a character's image name.
    static std::string homeSkeletonName(const std::string& imageName);
    // Some message thread has unread support replies (its fourth element above 0).
    static bool supportMessageWaits(const engine::Array& thread);
    // 2 to 8 characters (code points, so full-width characters count once).
    static bool isAcceptableName(const std::string& name);

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "PageHome"; }

private:
    PageHome() = default;
    void build();
    void updateUserComplete();
    void addHomeCharacter();
    void showNameInput();
    void nameEntered(engine::Ref* result);
    void nameChangeResult(ApiReply& reply);
    void showError(const std::string& message);

    bool refreshRequested_ = false;
};
