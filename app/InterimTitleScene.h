#pragma once

namespace engine {
class Scene;
}

// The first scene until the real title screen exists: the game's name and the start prompt.
engine::Scene* createInterimTitleScene();
