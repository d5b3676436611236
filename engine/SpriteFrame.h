#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <string>

namespace engine {

class Texture;

// A region of a texture. `rect` is in texture pixels and has the size of the picture as it is
// shown; a rotated frame is stored in the texture turned 90° clockwise, so it covers
// rect.size.height × rect.size.width pixels there. `offset` moves a trimmed picture from the
// centre of its untrimmed `originalSize` (y up).
class SpriteFrame : public Ref {
public:
    SpriteFrame();
    ~SpriteFrame() override;
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated = false, Vec2 offset = {},
                               Size originalSize = {});

    Texture* texture() const { return texture_.get(); }
    const Rect& rect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 offset() const { return offset_; }
    Size originalSize() const { return originalSize_; }
    // The name it is known by in the frame cache; empty for frames made directly.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

private:
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

} // namespace engine
