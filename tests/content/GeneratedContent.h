#pragma once

#include "content/core/Generator.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One generation of the real sources, shared by the tests that inspect its output.
struct GeneratedContent {
    content::ContentPlan plan;
    std::map<std::string, std::vector<uint8_t>> files;

    static const GeneratedContent& shared();
    std::string text(const std::string& path) const;
};

std::string contentSourceDir();
std::vector<uint8_t> generateOnce(std::map<std::string, std::vector<uint8_t>>& files, const content::ContentPlan& plan,
                                  const content::ContentPlan::ExistingFile& existing);
