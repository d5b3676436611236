#pragma once

#include <cstdint>
#include <string>

namespace engine::audio_device {

// Most channels the mixer is ever given; each has a finish counter the audio thread bumps.
constexpr int kMaxChannels = 256;

// Opens SDL audio and the mixer. When the configured driver cannot open a device, warns once
// on stderr and opens SDL's silent "dummy" driver instead. Returns false only when even that
// fails; the engine then stays silent.
bool open();
void close();
bool isOpen();
std::string driverName();

// How many times the channel has finished since the device opened. The mixer's finish
// callback only increments these counters (it runs on the audio thread and must not touch
// engine state); the main thread compares them with the value it saw when it started a sound.
uint32_t finishCount(int channel);

} // namespace engine::audio_device
