#pragma once

#include "script/ITKSScript.h"

#include <string>

// Opens a choice block: the block's lines run next and collect the choices.
class TKSselect : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

    void setBlock(std::string block) { block_ = std::move(block); }
    const std::string& getBlock() const { return block_; }
    int getLeading() const { return leading_; }
    const std::string& getId() const { return id_; }

private:
    std::string id_;
    int leading_ = 8;
    std::string block_;
};
