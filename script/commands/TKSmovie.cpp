/*
 * Hands the movie file to the shared video player and leaves the launcher in its movie state until
 * the player's callback reports the end.
 */
#include "script/commands/TKSmovie.h"

#include "engine/FileUtils.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/TKSVideoPlayer.h"

void TKSmovie::setParam(const rapidjson::Value& params)
{
    file_ = script_params::text(params, "file");
}

void TKSmovie::play(ScriptLauncher* launcher)
{
    launcher->setState(ScriptLauncher::MoviePlaying);
    std::string path = launcher->dataPath(file_);
    // The general file search is tried only if the story's data gave no path, and only for a
    // confined relative name.
    if (path.empty() && engine::FileUtils::isConfinedRelativePath(file_)) path = engine::FileUtils::shared().fullPathForFilename(file_);
    engine::RefPtr<ScriptLauncher> keep(launcher);
    TKSVideoPlayer* player = TKSVideoPlayer::getInstance();
    // The callback is set before the start and holds its own reference to the launcher.
    player->setCallFunc(launcher, [keep] { keep->moviePlaybackFinished(); });
    // A missing file is reported as ended, on the next frame.
    player->playVideo(path);
}
