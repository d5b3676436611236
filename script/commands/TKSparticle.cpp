/*
 * Starts a particle system when a file is given, otherwise stops the one stored under the key. The
 * launcher's particles dictionary links the two calls, and the script goes on at once in both
 * cases.
 */
#include "script/commands/TKSparticle.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ParticleSystem.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

void TKSparticle::setParam(const rapidjson::Value& params)
{
    id_ = script_params::text(params, "id");
    file_ = script_params::text(params, "file");
}

void TKSparticle::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::Ready);
    // Without an id the file name is the key, so such a system is stopped later by giving its file
    // name as the id.
    std::string key = id_.empty() ? file_ : id_;
    if (!file_.empty()) {
        // Only files of the story's own folder.
        std::string path = launcher->getDataDir() + "/" + file_;
        if (engine::FileUtils::isConfinedRelativePath(file_) && engine::FileUtils::fileExists(path)) {
            // If the system cannot be created, the one already running under the key stays.
            if (engine::ParticleSystem* system = engine::ParticleSystem::create(path)) {
                system->setAutoRemoveOnFinish(true);
                system->setPosition({0, launcher->getScreenHeight() / 2.0f});
                // One system per key: a second start replaces the first.
                if (auto* old = launcher->particles->get<engine::ParticleSystem>(key)) old->removeFromParent();
                launcher->getParticleArea()->addChild(system);
                launcher->particles->set(key, system);
            }
        }
    } else if (auto* system = launcher->particles->get<engine::ParticleSystem>(key)) {
        // The local reference keeps the system alive while its parent and the dictionary let go of
        // it.
        engine::RefPtr<engine::ParticleSystem> keep(system);
        system->stopSystem();
        system->removeFromParent();
        launcher->particles->remove(key);
    }
    launcher->playNext();
}
