#pragma once

#include "engine/Node.h"

#include <functional>
#include <string>

// The story's movie player: asks the platform to play a file and, when the platform reports
// the end (however the movie ended), runs the stored callback for the node that asked.
class TKSVideoPlayer {
public:
    static TKSVideoPlayer* getInstance();

    void setCallFunc(engine::Node* node, std::function<void()> callback);
    const std::function<void()>& getCallFunc() const { return callback_; }
    engine::Node* getCallNode() const { return node_.get(); }
    void playVideo(const std::string& path);
    void playComplete();
    // Ends the movie that plays now (its end is reported as usual).
    void stop();

private:
    TKSVideoPlayer();

    engine::RefPtr<engine::Node> node_;
    std::function<void()> callback_;
};
