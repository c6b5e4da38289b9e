// Attitude quaternions as the motion sensor reports them: vector part x, y, z and real part w.
#pragma once

#include <cmath>

struct Quaternion
{
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;

    friend bool operator==(const Quaternion&, const Quaternion&) = default;

    static constexpr Quaternion identity() { return { 0, 0, 0, 1 }; }

    [[nodiscard]] double lengthSquared() const { return x * x + y * y + z * z + w * w; }
    [[nodiscard]] double length() const { return std::sqrt(lengthSquared()); }
    [[nodiscard]] bool isFinite() const
    {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
    }
    [[nodiscard]] Quaternion conjugate() const { return { -x, -y, -z, w }; }
    [[nodiscard]] Quaternion scaled(double s) const { return { x * s, y * s, z * s, w * s }; }
    // Each component divided by d: x / d is not always x * (1 / d) to the last bit.
    [[nodiscard]] Quaternion divided(double d) const { return { x / d, y / d, z / d, w / d }; }
    [[nodiscard]] Quaternion negated() const { return { -x, -y, -z, -w }; }

    // The inverse rotation: the conjugate divided by the squared length.
    [[nodiscard]] Quaternion inverse() const { return conjugate().divided(lengthSquared()); }

    // Four-component dot product; |a . b| measures how close two orientations are.
    [[nodiscard]] static double dot(const Quaternion& a, const Quaternion& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // Hamilton product a * b.
    [[nodiscard]] friend Quaternion operator*(const Quaternion& a, const Quaternion& b)
    {
        return {
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
        };
    }

    // A rotation of `radians` about the unit axis (ax, ay, az); handy for building samples.
    [[nodiscard]] static Quaternion fromAxisAngle(double ax, double ay, double az, double radians)
    {
        const double s = std::sin(radians / 2);
        return { ax * s, ay * s, az * s, std::cos(radians / 2) };
    }
};
