#pragma once

// The application object: the shell calls these on launch and on moves to the background
// and back.
class AppDelegate {
public:
    // Screen geometry, frame rate, random seed and the first scene. Returns true.
    bool applicationDidFinishLaunching();
    // Pauses the director and the sound; remembers whether music was playing.
    void applicationDidEnterBackground();
    // Resumes; music comes back only when it was playing on the way out.
    void applicationWillEnterForeground();

    static constexpr const char* kBackgroundNotification = "event_come_to_background";
    static constexpr const char* kForegroundNotification = "event_come_to_foreground";

private:
    bool musicWasPlaying_ = false;
};
