#pragma once

namespace engine::easing {

// Ease curves: progress t in 0..1 to eased progress. Each maps 0 to 0 and 1 to 1 up to
// float rounding; the ease actions pass both ends through exactly.
float rateIn(float t, float rate);
float rateOut(float t, float rate);
float rateInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);

} // namespace engine::easing
