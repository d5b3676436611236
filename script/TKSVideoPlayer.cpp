#include "script/TKSVideoPlayer.h"

#include "platform/TKSVideoPlayerBridge.h"

TKSVideoPlayer* TKSVideoPlayer::getInstance()
{
    static TKSVideoPlayer* instance = new TKSVideoPlayer();
    return instance;
}

TKSVideoPlayer::TKSVideoPlayer()
{
    TKSVideoPlayerBridge::setEndHandler([this] { playComplete(); });
}

void TKSVideoPlayer::setCallFunc(engine::Node* node, std::function<void()> callback)
{
    node_ = node;
    callback_ = std::move(callback);
}

void TKSVideoPlayer::playVideo(const std::string& path)
{
    // Other users of the bridge may have set their own handler in the meantime.
    TKSVideoPlayerBridge::setEndHandler([this] { playComplete(); });
    TKSVideoPlayerBridge::playVideo(path);
}

void TKSVideoPlayer::stop()
{
    TKSVideoPlayerBridge::stopMovie();
}

// The bridge reports the end on a later frame step on the main thread. The frame loop keeps
// running while a movie plays (it is drawn by the scene), so there is nothing to restart.
void TKSVideoPlayer::playComplete()
{
    engine::RefPtr<engine::Node> node = std::move(node_);
    std::function<void()> callback = std::move(callback_);
    node_ = nullptr;
    callback_ = nullptr;
    if (node && callback) callback();
}
