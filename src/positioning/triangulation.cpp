// SPDX-License-Identifier: MIT
#include "positioning/triangulation.h"

#include "base/errors.h"
#include "base/protocol.h"
#include "base/saturate.h"

#include <cfenv>
#include <cmath>
#include <limits>

// The target's pixel comes from arithmetic on the 64-bit-significand extended
// type; with a plain double (MSVC, most non-x86 targets) some angle pairs land
// on another pixel. Refuse such a build rather than draw elsewhere.
static_assert(std::numeric_limits<long double>::digits == 64,
              "The triangulation needs long double with a 64-bit significand (x87 extended "
              "precision): build with GCC, or Clang with the GNU or MinGW ABI, on x86 "
              "(i386, x86-64), not with MSVC or clang-cl.");

// This file must stay on its own: the fault flags are only meaningful when the
// compiler cannot fold the computation on constants. Inputs are read through
// volatile after the flags are cleared and results written through volatile
// before they are tested, so the arithmetic cannot move across either call.

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

void raiseOnFault()
{
    const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (flags & FE_INVALID)
        throw EFloatError(QStringLiteral("Opération en virgule flottante incorrecte"));
    if (flags & FE_DIVBYZERO)
        throw EFloatError(QStringLiteral("Division par zéro en virgule flottante"));
    if (flags & FE_OVERFLOW)
        throw EFloatError(QStringLiteral("Débordement en virgule flottante"));
}

} // namespace

float angleByteToRadians(quint8 angle)
{
    long double radians = static_cast<long double>(angle) / protocol::AngleStepsPerTurn;
    radians = radians * 2.0L;
    radians = radians * Pi;
    return static_cast<float>(radians);
}

TTriangulation triangulate(quint8 angleA, quint8 angleB, float baseline)
{
    std::feclearexcept(FE_ALL_EXCEPT);

    volatile quint8 inA = angleA;
    volatile quint8 inB = angleB;
    volatile float inBaseline = baseline;

    const float radiansA = angleByteToRadians(inA);
    const float radiansB = angleByteToRadians(inB);
    const long double tanA = std::tan(static_cast<long double>(radiansA));
    const long double tanB = std::tan(static_cast<long double>(radiansB));

    volatile float x =
        static_cast<float>((tanB * static_cast<long double>(inBaseline)) / (tanA + tanB));
    volatile float y = static_cast<float>(tanA * static_cast<long double>(x));
    volatile long long rx = std::llrint(static_cast<long double>(x));
    volatile long long ry = std::llrint(static_cast<long double>(y));

    raiseOnFault();

    TTriangulation result;
    result.x = x;
    result.y = y;
    result.Rx = saturatedInt32(rx);
    result.Ry = saturatedInt32(ry);
    return result;
}
