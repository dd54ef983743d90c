#!/usr/bin/env python3
"""Writes plugin/dsp/MathsTables.h: the constants and tables of the chain's own
exponential, logarithm, sine and cosine.

Everything is derived here from first principles with Python's exact integers and
its decimal arithmetic at 200 significant digits: pi by Machin's formula, ln 2 and
ln 10 from the series of atanh, exponentials, logarithms, sines and cosines by their
Taylor series. Each double is the value rounded to nearest (Python's float() of a
decimal string rounds correctly); a "hi" part keeps only its leading bits so that
its product with a small integer is exact, and its "lo" part is the rest.

usage: make_maths_tables.py OUTPUT
"""
import math
import struct
import sys
from decimal import Decimal as D, getcontext

getcontext().prec = 200


def atanh_inverse(n):
    """atanh(1/n) = sum 1/((2k+1) n^(2k+1))."""
    x = D(1) / n
    x2 = x * x
    term, total, k = x, D(0), 0
    while term > D(10) ** -195:
        total += term / (2 * k + 1)
        term *= x2
        k += 1
    return total


def arctan_inverse(n):
    x = D(1) / n
    x2 = x * x
    term, total, k = x, D(0), 0
    while term > D(10) ** -195:
        total += term / (2 * k + 1) * (-1 if k % 2 else 1)
        term *= x2
        k += 1
    return total


PI = 4 * (4 * arctan_inverse(5) - arctan_inverse(239))  # Machin
LN2 = 2 * atanh_inverse(3)                               # ln 2 = 2 atanh(1/3)
LN10 = 3 * LN2 + 2 * atanh_inverse(9)                    # ln 10 = ln 8 + ln(5/4), ln(5/4) = 2 atanh(1/9)


def exp(x):
    """e^x by Taylor series after halving x until small, then squaring back."""
    halvings = 0
    while abs(x) > D("0.001"):
        x /= 2
        halvings += 1
    term, total, k = D(1), D(1), 1
    while abs(term) > D(10) ** -198:
        term = term * x / k
        total += term
        k += 1
    for _ in range(halvings):
        total *= total
    return total


def log(x):
    """ln x = 2 atanh((x - 1)/(x + 1)), after taking out powers of two."""
    e = 0
    while x > D("1.5"):
        x /= 2
        e += 1
    while x < D("0.75"):
        x *= 2
        e -= 1
    y = (x - 1) / (x + 1)
    y2 = y * y
    term, total, k = y, D(0), 0
    while abs(term) > D(10) ** -198:
        total += term / (2 * k + 1)
        term *= y2
        k += 1
    return 2 * total + e * LN2


def sin_cos(x):
    x2 = x * x
    s_term, c_term, s, c, k = x, D(1), D(0), D(0), 0
    while abs(s_term) > D(10) ** -198 or abs(c_term) > D(10) ** -198:
        s += s_term
        c += c_term
        s_term = -s_term * x2 / ((2 * k + 2) * (2 * k + 3))
        c_term = -c_term * x2 / ((2 * k + 1) * (2 * k + 2))
        k += 1
    return s, c


def double(v):
    return float(format(v, ".60e"))


def hex_double(v):
    return float.hex(v if isinstance(v, float) else double(v))


def leading_bits(v, bits):
    """v rounded to a double with only its leading `bits` significant bits."""
    f = double(v)
    if f == 0.0:
        return 0.0
    _, e = math.frexp(f)
    scale = 2 ** bits
    return math.ldexp(float(round(D(v) / D(2) ** e * scale)) / scale, e)


def split(v, hi_bits):
    hi = leading_bits(v, hi_bits)
    lo = double(v - D(hi))
    return hi, lo


out = []
w = out.append
w("// Written by tools/maths/make_maths_tables.py: do not edit by hand.")
w("#pragma once")
w("")
w("#include <cstdint>")
w("")
w("namespace vlrp::maths::tables")
w("{")
w("")

# Exponentials: x = (k + r') / 128 in binary octaves; 2^(j/128) from the table, the
# remainder from a polynomial. Products k * hi must be exact for |k| < 2^15.
N = 128
w(f"constexpr int kExpSteps = {N};")
w("/** The bits of 2^(j/128) less j << 45: adding k << 45 for k = 128 m + j gives the bits")
w("    of 2^(k/128), the exponent field taking m. */")
w(f"alignas (64) constexpr std::uint64_t kExp2StepBits[{N}] = {{")
for j in range(N):
    bits = struct.unpack("<Q", struct.pack("<d", double(exp(D(j) / N * LN2))))[0]
    w(f"    0x{(bits - (j << 45)) & 0xFFFFFFFFFFFFFFFF:016x}ull,")
w("};")
w("")
ln2_over_n_hi, ln2_over_n_lo = split(LN2 / N, 36)
log10_2_over_n_hi, log10_2_over_n_lo = split(LN2 / LN10 / N, 36)
w("// 128 / ln 2")
w(f"constexpr double kStepsPerNat = {hex_double(N / LN2)};")
w("// 128 log2(10)")
w(f"constexpr double kStepsPerDecade = {hex_double(N * LN10 / LN2)};")
w("// ln 2 / 128, leading 36 bits")
w(f"constexpr double kNatsPerStepHi = {hex_double(ln2_over_n_hi)};")
w(f"constexpr double kNatsPerStepLo = {hex_double(ln2_over_n_lo)};")
w("// log10(2) / 128, leading 36 bits")
w(f"constexpr double kDecadesPerStepHi = {hex_double(log10_2_over_n_hi)};")
w(f"constexpr double kDecadesPerStepLo = {hex_double(log10_2_over_n_lo)};")
w(f"constexpr double kLn2 = {hex_double(LN2)};")
w(f"constexpr double kLn10 = {hex_double(LN10)};")
w("")

# Logarithm: m in [0x3f330000 as float, twice that) split into 128 intervals by the
# leading mantissa bits of (bits - 0x3f330000). invc has 20 bits so m * invc is exact;
# the two intervals beside 1 take invc = 1 exactly, so near 1 nothing cancels.
OFF = 0x3F330000
w(f"constexpr std::uint32_t kLogOffsetBits = 0x{OFF:08x}u;")
w("/** Per interval: 1/c (20 bits), and -ln(1/c) as a leading part of 45 bits (so that adding")
w("    e * kLn2Hi to it is exact) and a trailing double. */")
w("struct LogStep")
w("{")
w("    double inverse, logHi, logLo;")
w("};")
w("alignas (64) constexpr LogStep kLogSteps[128] = {")

def bits_to_float(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


for j in range(128):
    lo_bits = OFF + (j << 16)
    hi_bits = OFF + ((j + 1) << 16)
    # Intervals are contiguous in the bit pattern; crossing 1.0 changes the exponent.
    def value(b):
        # Bits past the [0.5, 1) binade continue in [1, 2).
        return D(bits_to_float(b & 0xFFFFFFFF))
    a, b = value(lo_bits), value(hi_bits)
    if lo_bits < 0x3F800000 < hi_bits:
        raise SystemExit("an interval straddles 1.0")
    if lo_bits == 0x3F800000 or hi_bits == 0x3F800000:
        inverse = 1.0
    else:
        centre = (a + b) / 2
        inverse = leading_bits(1 / centre, 20)
    log_c = -log(D(inverse))
    hi = leading_bits(log_c, 45)
    lo = double(log_c - D(hi))
    w(f"    {{ {hex_double(inverse)}, {hex_double(hi)}, {hex_double(lo)} }},")
w("};")
ln2_hi, ln2_lo = split(LN2, 44)
w("// leading 44 bits: e * kLn2Hi is exact for |e| < 2^9")
w(f"constexpr double kLn2Hi = {hex_double(ln2_hi)};")
w(f"constexpr double kLn2Lo = {hex_double(ln2_lo)};")
w("")

# Sine and cosine: x = k pi/512 + r, |r| <= pi/1024; sin and cos of k pi/512 from the
# table (exact zeros and ones where they are), r by Cody and Waite in three parts
# for |k| < 2^31.
A = 1024
w(f"constexpr int kAngleSteps = {A};")
w(f"/** sin(j pi/{A // 2}) and cos(j pi/{A // 2}), j = 0..{A - 1}: the whole circle. */")
w("struct Angle")
w("{")
w("    double sine, cosine;")
w("};")
w(f"alignas (64) constexpr Angle kAngles[{A}] = {{")
for j in range(A):
    s, c = sin_cos(PI * j / (A // 2))
    exact = {0: (0.0, 1.0), A // 4: (1.0, 0.0), A // 2: (0.0, -1.0), 3 * A // 4: (-1.0, 0.0)}
    s, c = exact.get(j, (double(s), double(c)))
    w(f"    {{ {hex_double(s)}, {hex_double(c)} }},")
w("};")
step = PI / (A // 2)
p1 = leading_bits(step, 22)
p2 = leading_bits(step - D(p1), 22)
p3 = double(step - D(p1) - D(p2))
w(f"// {A // 2} / pi")
w(f"constexpr double kStepsPerRadian = {hex_double((A // 2) / PI)};")
w(f"// pi/{A // 2} in three parts, the first two of 22 bits")
w(f"constexpr double kRadiansPerStep1 = {hex_double(p1)};")
w(f"constexpr double kRadiansPerStep2 = {hex_double(p2)};")
w(f"constexpr double kRadiansPerStep3 = {hex_double(p3)};")
w(f"constexpr double kRadiansPerStep = {hex_double(step)};")
w("")

# 1/(2 pi) as bits after the binary point, 64 to a word, for arguments of 2^23 and
# more: 448 bits cover the largest float's exponent and 128 bits beyond it.
inv = 1 / (2 * PI)
words = []
frac = inv
for _ in range(7):
    frac *= D(2) ** 64
    word = int(frac)
    words.append(word)
    frac -= word
w("/** The binary fraction of 1/(2 pi), most significant word first. */")
w("constexpr std::uint64_t kInverseTwoPiBits[7] = {")
for word in words:
    w(f"    0x{word:016x}ull,")
w("};")
w("")
w("} // namespace vlrp::maths::tables")

with open(sys.argv[1], "w") as f:
    f.write("\n".join(out) + "\n")
