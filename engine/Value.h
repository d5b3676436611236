#pragma once

#include "engine/Ref.h"

#include <string>
#include <string_view>

namespace engine {

// Value objects stay distinct kinds at run time: an Integer is never a Double, and callers
// that branch on the kind (JSON writing, substitutions, form bodies) test it with dynamic_cast.

class String : public Ref {
public:
    explicit String(std::string text) : value_(std::move(text)) {}
    static String* create(std::string text) { return makeAutoreleased<String>(std::move(text)); }
    const std::string& value() const { return value_; }
    void setValue(std::string text) { value_ = std::move(text); }
    bool operator==(std::string_view other) const { return value_ == other; }

private:
    std::string value_;
};

template <class T>
class Scalar : public Ref {
public:
    explicit Scalar(T v) : value_(v) {}
    static Scalar* create(T v) { return makeAutoreleased<Scalar>(v); }
    T value() const { return value_; }
    void setValue(T v) { value_ = v; }

private:
    T value_;
};

using Integer = Scalar<int>;
using Float = Scalar<float>;
using Double = Scalar<double>;
using Boolean = Scalar<bool>;

// Numbers from the server arrive as doubles and become 32-bit integers by truncation;
// out-of-range values saturate and NaN becomes 0, so hostile input cannot invoke UB.
int toInt32(double value);

// Reads any numeric kind (Integer, Float, Double) as a double; Booleans and other kinds
// are not numbers. Returns false when `object` is not numeric.
bool readNumber(const Ref* object, double& out);

} // namespace engine
