/*
 * Keeps one process-wide list of audio calls, filled only while the flag is on; start() and stop()
 * both empty it, so read the calls before stopping.
 */
#include "engine/audio/AudioRecorder.h"

namespace engine::audio_recorder {
namespace {

struct Log {
    bool on = false;
    std::vector<Call> calls;
};

Log& log()
{
    static Log instance;
    return instance;
}

} // namespace

void start()
{
    log().on = true;
    log().calls.clear();
}

void stop()
{
    log().on = false;
    log().calls.clear();
}

bool active() { return log().on; }
const std::vector<Call>& calls() { return log().calls; }
void clear() { log().calls.clear(); }

void note(Call call)
{
    if (log().on) log().calls.push_back(std::move(call));
}

} // namespace engine::audio_recorder
