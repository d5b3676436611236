#pragma once

#include "content/core/Generator.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace content {

// The folders of the client whose string literals name assets.
const std::vector<std::string>& clientSourceFolders();

struct AssetReference {
    std::string name;
    std::string file; // where it was seen, relative to the source root
    int line = 0;
};

// Every string literal in the C++ and Lua files under `root`/<folder> that looks like an asset name
// (a plain file name or relative path ending in a content extension). Pieces of names (starting
// with "_" or ".") are left out; names with a "%" format are checked as a family of names.
std::vector<AssetReference> findAssetReferences(const std::filesystem::path& root, const std::vector<std::string>& folders);

// Literals in one text (exposed for tests).
std::vector<std::string> assetLiterals(const std::string& source);

// Whether the content provides `name`: as an application resource, a file of the content server
// (at its path or inside any set), or an atlas frame. `ignored` are names that are not content
// (files the client writes itself).
bool contentProvides(const ContentCatalog& catalog, const std::string& name);

std::vector<AssetReference> missingAssets(const ContentCatalog& catalog, const std::vector<AssetReference>& references,
                                          const std::set<std::string>& ignored);

std::set<std::string> parseIgnoreList(const std::string& text);

} // namespace content
