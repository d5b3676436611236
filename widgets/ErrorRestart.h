#pragma once

#include <functional>
#include <string>

namespace engine {
class Scene;
}

// After a failed exchange with the server the player goes back to the title: a new title
// scene replaces the running scene through a 1-second cross-fade. The title lives in the
// application layer above this one, which hands its maker in at start-up.
namespace ErrorRestart {

using SceneMaker = std::function<engine::Scene*()>;

void setTitleSceneMaker(SceneMaker maker);
bool hasTitleSceneMaker();
// Does nothing while no maker is set.
void run();
// The "エラー" dialog with the message and "ＯＫ"; closing it runs run().
void showError(const std::string& message);

} // namespace ErrorRestart
