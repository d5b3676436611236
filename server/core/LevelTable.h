#pragma once

#include <cmath>
#include <cstdint>

namespace server {

// The share of its growth values that a character or weapon has at each level (1..60), the same
// table the client uses to show status values.
inline constexpr float kLevelStatus[60] = {
    0.3f,    0.305f, 0.31f,   0.315f, 0.32f,   0.325f, 0.33f,   0.335f, 0.34f,   0.345f, 0.355f,  0.365f,
    0.375f,  0.385f, 0.395f,  0.405f, 0.415f,  0.425f, 0.435f,  0.445f, 0.455f,  0.465f, 0.475f,  0.485f,
    0.495f,  0.505f, 0.515f,  0.525f, 0.535f,  0.545f, 0.555f,  0.565f, 0.575f,  0.585f, 0.595f,  0.605f,
    0.615f,  0.625f, 0.635f,  0.645f, 0.6625f, 0.68f,  0.6975f, 0.715f, 0.7325f, 0.75f,  0.7675f, 0.785f,
    0.8025f, 0.82f,  0.8375f, 0.855f, 0.8725f, 0.89f,  0.9075f, 0.925f, 0.9425f, 0.96f,  0.9775f, 1.0f};

// A status value at a level: floor(growth x share) + floor(growth x overLimit x 0.05), in single
// precision like the client's display, so both round the same way.
inline int64_t statusAtLevel(double growth, int level, int overLimit) {
    const int index = level < 1 ? 0 : (level > 60 ? 59 : level - 1);
    const float g = static_cast<float>(growth);
    return static_cast<int64_t>(std::floor(g * kLevelStatus[index])) +
           static_cast<int64_t>(std::floor(g * static_cast<float>(overLimit) * 0.05f));
}

} // namespace server
