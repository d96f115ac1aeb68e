// Vector and quaternion arithmetic, evaluated left to right as written so
// that every build gives the same bits.
#include "sim/vector_math.h"

#include <cmath>

Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
    // The scalar part is a.w*b.w minus the dot product of the vector parts; each vector part is
    // a.w*b plus b.w*a plus the cross product of a and b, with the terms in a fixed order.
    return Quaternion(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                      a.w * b.x + a.y * b.z + a.x * b.w - a.z * b.y,
                      a.w * b.y - a.x * b.z + a.z * b.x + a.y * b.w,
                      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator*(const Vec3& v, const double& s)
{
    return Vec3{s * v.x, s * v.y, s * v.z};
}

Quaternion& operator*=(Quaternion& q, double s)
{
    q.w = s * q.w;
    q.x = s * q.x;
    q.y = s * q.y;
    q.z = s * q.z;
    return q;
}

double norm(const Quaternion& q)
{
    // A zero quaternion gives 0, so a caller dividing by this norm to normalise gets infinities.
    return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
}

Mat3 rotationMatrix(const Quaternion& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    // Example: q = (0, 0, 0, 1), a half turn about z, gives the diagonal -1, -1, 1 with every
    // off-diagonal entry 0, and q = (1, 0, 0, 0) gives the identity.
    return Mat3(x * x + w * w - y * y - z * z, 2 * (y * x - z * w), 2 * (y * w + z * x),
                2 * (z * w + y * x), y * y + w * w - x * x - z * z, 2 * (z * y - x * w),
                2 * (z * x - y * w), 2 * (x * w + z * y), z * z + w * w - x * x - y * y);
}

std::ostream& operator<<(std::ostream& out, const Vec3& v)
{
    out << "vector:" << std::endl;
    // std::endl flushes the stream after each of the two lines.
    out << "[" << v.x << ",\t" << v.y << ",\t" << v.z << "]" << std::endl;
    return out;
}

std::ostream& operator<<(std::ostream& out, const Quaternion& q)
{
    out << "quaternion:" << std::endl;
    out << "[" << q.w << ",\t" << q.x << ",\t" << q.y << ",\t" << q.z << "]" << std::endl;
    return out;
}
