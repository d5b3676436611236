#pragma once

#include "content/core/Manifest.h"
#include "content/core/MovieMaker.h"
#include "content/core/Particles.h"
#include "content/core/SoundSynth.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace content {

// One story set (e.g. "GDT_script"): its archive files, pictures and sounds, and for the
// downloader the files every scene needs ("unique") and those of each scene ("require").
struct ScriptSet {
    std::string name;
    std::string systemDat;
    std::string scriptDatas;
    std::string scriptPoints;
    std::vector<PictureEntry> pictures;
    std::vector<SoundSpec> sounds;
    // Frames of the set's own atlases (composite pictures), by atlas name.
    std::map<std::string, std::vector<PictureEntry>> atlases;
    std::vector<MovieSpec> movies;
    std::vector<ParticleSpec> particles;
    std::vector<std::string> figures; // character skeletons of the set
    std::vector<std::string> unique;
    std::map<std::string, std::vector<std::string>> require;
    std::set<std::string> scenes;
};

// Reads sources/scripts/<name>/: system.json, scenes/*.txt (scene name = file name without .txt),
// pictures.txt ("gdt" files, and "frame" lines under "@atlas NAME" for the set's own atlases)
// and sounds.txt; optionally extras.txt ("movie NAME SECONDS", "particle NAME TEXTURE",
// "figure NAME") and absent.txt (names scenes use on purpose without the set making them). Checks the scene grammar's hard rules (every line ends with LF,
// command parameters are JSON objects, if/endif and select/endselect pair up) and that every
// file a scene names is part of the set.
ScriptSet loadScriptSet(const std::string& folder, const std::string& name);

} // namespace content
