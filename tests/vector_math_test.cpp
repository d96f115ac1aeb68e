// Quaternion product, rotation matrix, norm, the in-place scale, the Vec3
// operators and the two-line text of the pose dump.
#include "sim/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

void expectQuaternion(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_EQ(expected.w, actual.w);
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

struct ProductCase {
    const char* name;
    Quaternion a, b, product;
};

TEST(QuaternionProduct, TableOfCases)
{
    const Quaternion q(0.5, -1.25, 2.0, 3.75);
    const ProductCase cases[] = {
        {"identity on the left", Quaternion(1, 0, 0, 0), q, q},
        {"identity on the right", q, Quaternion(1, 0, 0, 0), q},
        {"i j = k", Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0), Quaternion(0, 0, 0, 1)},
        {"j i = -k", Quaternion(0, 0, 1, 0), Quaternion(0, 1, 0, 0), Quaternion(0, 0, 0, -1)},
        {"j k = i", Quaternion(0, 0, 1, 0), Quaternion(0, 0, 0, 1), Quaternion(0, 1, 0, 0)},
        {"k i = j", Quaternion(0, 0, 0, 1), Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0)},
        {"i i = -1", Quaternion(0, 1, 0, 0), Quaternion(0, 1, 0, 0), Quaternion(-1, 0, 0, 0)},
        // Worked by hand from the Hamilton rules.
        {"general", Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), Quaternion(-60, 12, 30, 24)},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectQuaternion(c.product, c.a * c.b);
    }
}

struct MatrixCase {
    const char* name;
    Quaternion q;
    double m[9];
};

TEST(RotationMatrix, TableOfCases)
{
    const MatrixCase cases[] = {
        {"identity", Quaternion(1, 0, 0, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"length 2 scales by 4", Quaternion(2, 0, 0, 0), {4, 0, 0, 0, 4, 0, 0, 0, 4}},
        // Length sqrt 2: twice the quarter turn about z that takes x to y.
        {"quarter turn about z", Quaternion(1, 0, 0, 1), {0, -2, 0, 2, 0, 0, 0, 0, 2}},
        // Half turns: a quaternion along an axis flips the other two axes.
        {"half turn about x", Quaternion(0, 1, 0, 0), {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {"half turn about y", Quaternion(0, 0, 1, 0), {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        // Twice the quarter turn about x that takes y to z.
        {"quarter turn about x", Quaternion(1, 1, 0, 0), {2, 0, 0, 0, 0, -2, 0, 2, 0}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat3 r = rotationMatrix(c.q);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(c.m[i], r.m[i]) << "element " << i;
    }
}

// Turning on the right by an increment composes the matrices in the same
// order, which is what lets the camera turn about its own axes.
TEST(RotationMatrix, OfAProductIsTheProductOfTheMatrices)
{
    const double h = std::sqrt(0.5);
    const Quaternion a(0.297366, 0.25144, 0.208243, 0.89721);
    Quaternion unitA = a;
    unitA *= 1.0 / norm(a);
    const Quaternion increments[] = {Quaternion(h, h, 0, 0), Quaternion(h, 0, h, 0), Quaternion(0.5, 0.5, -0.5, 0.5)};
    for (const Quaternion& b : increments) {
        const Mat3 ra = rotationMatrix(unitA), rb = rotationMatrix(b), rab = rotationMatrix(unitA * b);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += ra.m[3 * i + k] * rb.m[3 * k + j];
                EXPECT_NEAR(sum, rab.m[3 * i + j], 1e-12) << "row " << i << " column " << j;
            }
        }
    }
}

TEST(Norm, TableOfCases)
{
    const struct {
        Quaternion q;
        double norm;
    } cases[] = {
        {Quaternion(0, 0, 0, 0), 0.0},
        {Quaternion(1, 1, 1, 1), 2.0},
        {Quaternion(-3, 0, 4, 0), 5.0},
        {Quaternion(1, 2, 3, 4), std::sqrt(30.0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.norm, norm(c.q));
}

TEST(ScaleInPlace, ScalesEveryMemberAndReturnsTheSameObject)
{
    Quaternion q(2, 4, 6, 8);
    Quaternion& result = (q *= 0.5);
    EXPECT_EQ(&q, &result);
    expectQuaternion(Quaternion(1, 2, 3, 4), q);
}

TEST(Vec3Operators, SumAddsComponentByComponent)
{
    const Vec3 a{1, -2, 0.5}, b{0.25, 4, -8};
    const Vec3 sum = a + b;
    EXPECT_EQ(1.25, sum.x);
    EXPECT_EQ(2.0, sum.y);
    EXPECT_EQ(-7.5, sum.z);
}

// The frame step is handed over as the global itself: the scalar travels
// by reference and is read when the product is formed.
double scaleGlobal = 0.0;

TEST(Vec3Operators, ScalarIsReadThroughTheReferenceAtCallTime)
{
    static_assert(std::is_same<decltype(static_cast<Vec3 (*)(const Vec3&, const double&)>(&operator*)),
                               Vec3 (*)(const Vec3&, const double&)>::value,
                  "the scalar is taken by reference to const");
    const Vec3 v{1, -2, 3};
    scaleGlobal = 0.5;
    const Vec3 half = v * scaleGlobal;
    scaleGlobal = -4.0;
    const Vec3 scaled = v * scaleGlobal;
    EXPECT_EQ(0.5, half.x);
    EXPECT_EQ(-1.0, half.y);
    EXPECT_EQ(1.5, half.z);
    EXPECT_EQ(-4.0, scaled.x);
    EXPECT_EQ(8.0, scaled.y);
    EXPECT_EQ(-12.0, scaled.z);
}

// Counts the flushes, so that each line end is seen to flush the stream.
class CountingBuffer : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};

TEST(StreamOutput, VectorAndQuaternionOnADefaultStream)
{
    const struct {
        const char* name;
        bool isVector;
        Vec3 v;
        Quaternion q;
        const char* text;
    } cases[] = {
        {"unit vector", true, Vec3{1, 1, 1}, Quaternion(), "vector:\n[1,\t1,\t1]\n"},
        {"six significant digits", true, Vec3{-0.5, 1234567.0, 0.00001}, Quaternion(),
         "vector:\n[-0.5,\t1.23457e+06,\t1e-05]\n"},
        {"start orientation", false, Vec3{}, Quaternion(0.297366, 0.25144, 0.208243, 0.89721),
         "quaternion:\n[0.297366,\t0.25144,\t0.208243,\t0.89721]\n"},
        {"members in storage order", false, Vec3{}, Quaternion(1, 2, 3, 4), "quaternion:\n[1,\t2,\t3,\t4]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingBuffer buffer;
        std::ostream out(&buffer);
        std::ostream& returned = c.isVector ? (out << c.v) : (out << c.q);
        EXPECT_EQ(&out, &returned);
        EXPECT_EQ(c.text, buffer.str());
        EXPECT_EQ(2, buffer.flushes);
    }
}

TEST(StreamOutput, FollowsTheStreamsOwnNumberFormat)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << Vec3{1, 0.125, -3} << Quaternion(0.5, 0, 1, 2);
    EXPECT_EQ("vector:\n[1.00,\t0.12,\t-3.00]\nquaternion:\n[0.50,\t0.00,\t1.00,\t2.00]\n", out.str());
}

} // namespace
