// Small value types for the camera's pose and the particles' positions, and
// the few operations the flight and the view need. Everything is double
// precision but Vec3f, which matches the particles' float positions.
#pragma once

#include <ostream>

struct Vec3 {
    double x, y, z;
};

// A record of three floats, read and written member by member.
struct Vec3f {
    float x, y, z;
};

// w is the scalar part. A unit quaternion q stands for v -> q v conj(q).
// Nothing keeps a quaternion at unit length by itself.
struct Quaternion {
    double w, x, y, z;
    Quaternion() = default;
    Quaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}
};

// Row-major: m[3 * row + column].
struct Mat3 {
    double m[9];
    Mat3() = default;
    Mat3(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7, double m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }
};

// The Hamilton product a b: rotationMatrix(a * b) = rotationMatrix(a) x
// rotationMatrix(b), so an increment on the right turns about the object's
// own axes.
Quaternion operator*(const Quaternion& a, const Quaternion& b);

Vec3 operator+(const Vec3& a, const Vec3& b);

// The scalar is taken by reference and read when the call is made, so a
// caller may hand over a global such as the frame step itself.
Vec3 operator*(const Vec3& v, const double& s);

// Scales every member of q by s in place and returns q.
Quaternion& operator*=(Quaternion& q, double s);

double norm(const Quaternion& q);

// The rotation of q as a matrix acting on column vectors. The diagonal is
// built from all four squares, so a quaternion of length n gives n^2 times
// a rotation. Its columns are the images of the x, y and z axes.
Mat3 rotationMatrix(const Quaternion& q);

// Two lines each: "vector:" then "[x,\ty,\tz]", or "quaternion:" then
// "[w,\tx,\ty,\tz]", in the stream's current number format, every line
// ended with std::endl.
std::ostream& operator<<(std::ostream& out, const Vec3& v);
std::ostream& operator<<(std::ostream& out, const Quaternion& q);
