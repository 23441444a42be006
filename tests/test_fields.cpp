// Field forms and the records a layout makes; fixed-point digits checked
// against an independent exact decimal expansion.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ios>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <string>

#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_point.hpp"

using namespace testing_support;

// Counts heap allocations of this test program, to show that writing records
// does not allocate.
namespace {
// Raised by the replacement operator new below and never lowered, since the deletes leave it
// alone. Strings and the test framework raise it too, so its absolute value means nothing; a test
// must compare two readings taken around the code it measures.
std::size_t allocations = 0;
}
// Replaces the allocator for the whole program. A request for zero bytes is passed on as one byte
// because malloc(0) may return null, and that would be turned into bad_alloc even though a
// zero-size new has to succeed.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form needs its own replacement because the compiler may call it in place of the plain
// one. Both must release with free, to match the malloc in operator new.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();
// 12345 times 2^-1074 is about 6.1e-320, far below the smallest normal double 2^-1022. The
// initialiser is a constant expression, so the value does not depend on the denormal mode in force
// at run time.
const double subnormal = std::numeric_limits<double>::denorm_min() * 12345;

// Hexadecimal output shows every bit of the value, so a failure message can tell apart
// neighbouring doubles that print alike in short decimal form.
std::string hex(double v) {
    std::ostringstream s;
    s << std::hexfloat << v;
    return s.str();
}

// put_fixed's text, checking it writes exactly w characters and nothing beyond.
std::string fixed_text(double v, int w, int d) {
    // The eight extra '#' are a guard zone: a write that runs past column w changes them and fails
    // the check below. Both checks are EXPECTs, so the text is still returned and the caller can
    // compare it as well.
    std::string buf(static_cast<std::size_t>(w) + 8, '#');
    char* end = textio::put_fixed(buf.data(), v, w, d);
    EXPECT_EQ(end - buf.data(), w) << hex(v) << " w=" << w << " d=" << d;
    EXPECT_EQ(buf.substr(static_cast<std::size_t>(w)), std::string(8, '#')) << hex(v);
    buf.resize(static_cast<std::size_t>(w));
    return buf;
}

// The records of the layout as write appends them to a unit: written twice,
// so both a unit's first record and one that goes into its buffer are shown.
std::string written(std::initializer_list<textio::field> layout) {
    scratch_dir dir;
    const int unit = 33;
    textio::connect_output(unit, dir.file("out"));
    textio::write(unit, layout);
    textio::write(unit, layout);
    // The unit is closed before the file is read back, because records may still be waiting in its
    // buffer.
    textio::close_unit(unit);
    const std::string both = dir.get("out").value_or("<missing>");
    // Two equal writes make the file one text repeated, so its first half must be the result:
    // "ab\nab\n" gives "ab\n". An odd length can never pass the comparison, and this includes the
    // nine characters of "<missing>", so a file that was not created also comes back as the
    // "differ" message.
    const std::string once = both.substr(0, both.size() / 2);
    return both == once + once ? once : "<the two writes differ: " + both + ">";
}

// True for an empty string as well, so it is only meaningful for fields of at least one column.
bool all_asterisks(const std::string& s) { return s.find_first_not_of('*') == std::string::npos; }

// ---------------------------------------------------------------------------
// Independent reference: the exact decimal expansion of a double by repeated
// halving or doubling of a decimal digit string, rounded half-even by string
// arithmetic, laid out by the fit rule.

struct decimal {
    std::string digits;  // integer digits followed by fraction digits
    std::size_t point;   // number of integer digits
};

// Works on a = m * 2^e with m an integer, and then applies e one step at a time to the decimal
// digits, so nothing is rounded. For 0.375, m is 3 and e is -3: the digits go "3", "15", "075",
// "0375" with point staying at 1, which reads 0.375.
decimal exact_expansion(double a) {  // a finite, > 0, normal
    int exp = 0;
    double mant = std::frexp(a, &exp);
    // frexp gives a fraction in [0.5, 1), so scaling by 2^53 yields a whole number below 2^53 and
    // the cast loses nothing.
    auto m = static_cast<std::uint64_t>(std::ldexp(mant, 53));
    int e = exp - 53;
    // Dropping factors of two first leaves m odd whenever halvings remain. Each halving then adds
    // exactly one digit, so the fraction ends up with -e digits and no trailing zeros.
    while (e < 0 && m % 2 == 0) {
        m /= 2;
        ++e;
    }
    decimal x{std::to_string(m), 0};
    x.point = x.digits.size();
    for (; e > 0; --e) {  // double
        int carry = 0;
        for (std::size_t i = x.digits.size(); i-- > 0;) {
            // At most 9 * 2 + 1 = 19, so the carry is 0 or 1. That is why a new leading digit can
            // be inserted as a literal '1'.
            int t = (x.digits[i] - '0') * 2 + carry;
            x.digits[i] = static_cast<char>('0' + t % 10);
            carry = t / 10;
        }
        if (carry != 0) {
            x.digits.insert(x.digits.begin(), '1');
            // The inserted digit is an integer digit, so point has to move along with it.
            ++x.point;
        }
    }
    for (; e < 0; ++e) {  // halve
        int carry = 0;
        for (char& c : x.digits) {
            // The carry is the remainder from the digit to the left, so t is at most 19 and t / 2
            // is still one digit. Leading digits that become 0 are kept, which is what keeps point
            // valid.
            int t = carry * 10 + (c - '0');
            c = static_cast<char>('0' + t / 2);
            carry = t % 2;
        }
        // A remainder after the last digit is worth half a unit there, which is a 5 in the next
        // place.
        if (carry != 0) x.digits += '5';
    }
    return x;
}

// Takes finite values only, since exact_expansion cannot handle NaN or infinity; the tables spell
// out those texts by hand.
std::string reference_fixed(double v, int w, int d) {
    auto field = [w](const std::string& t) {
        if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
        return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
    };
    // A negative zero prints without a sign, while a nonzero value that merely rounds to zero
    // keeps it: -1e-20 gives -0.000. With denormals treated as zero, a subnormal compares equal to
    // 0.0 and so counts as zero here.
    bool negative = std::signbit(v) && v != 0.0;
    std::string ip = "0", fp(static_cast<std::size_t>(d), '0');
    if (v != 0.0) {
        decimal x = exact_expansion(std::fabs(v));
        std::string i = x.digits.substr(0, x.point), f = x.digits.substr(x.point);
        bool up = false;
        if (f.size() > static_cast<std::size_t>(d)) {
            char next = f[static_cast<std::size_t>(d)];
            // Whether anything nonzero follows the first dropped digit. This separates an exact
            // tie from a value just above it.
            bool rest = f.find_first_not_of('0', static_cast<std::size_t>(d) + 1) != std::string::npos;
            // The integer digits are included so that with d = 0 the last of them decides a tie:
            // 2.5 stays at 2, and 3.5 goes to 4.
            std::string kept = i + f.substr(0, static_cast<std::size_t>(d));
            bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
            // For 2^-17 = 0.00000762939453125 and 16 decimals, the dropped digit is 5, nothing
            // follows it and the last kept digit is 2, so the value is rounded down. With 3 *
            // 2^-17 the last kept digit is 7, and it goes up to 8.
            up = next > '5' || (next == '5' && (rest || odd));
            f.resize(static_cast<std::size_t>(d));
        }
        // Pads a short fraction with zeros, so that exactly d fraction digits end the joined
        // string. The split further down relies on this.
        f.resize(static_cast<std::size_t>(d), '0');
        std::string all = i + f;
        if (up) {
            // Adds one in the last place: trailing nines become zeros and the digit before them
            // goes up. If all digits were nines, k reaches 0 and a new leading 1 is needed, as
            // when 9.5 with no decimals becomes 10.
            std::size_t k = all.size();
            while (k > 0 && all[k - 1] == '9') all[--k] = '0';
            if (k == 0) {
                all.insert(all.begin(), '1');
            } else {
                ++all[k - 1];
            }
        }
        // Splitting from the right puts a digit gained by the carry into the integer part.
        ip = all.substr(0, all.size() - static_cast<std::size_t>(d));
        fp = all.substr(all.size() - static_cast<std::size_t>(d));
        // Halving leaves leading zeros behind. When every digit is zero the search returns npos,
        // the whole string is erased, and the next line restores a single 0.
        ip.erase(0, ip.find_first_not_of('0'));
        if (ip.empty()) ip = "0";
    }
    std::string sign = negative ? "-" : "";
    std::string text = sign + ip + "." + fp;
    // The leading 0 is given up only when that alone makes the text fit. With 4 decimals, -0.25 is
    // "-0.2500", 7 characters: width 6 gives "-.2500", but width 5 is still too narrow and becomes
    // stars.
    if (static_cast<int>(text.size()) == w + 1 && ip == "0") text = sign + "." + fp;
    return field(text);
}

// ---------------------------------------------------------------------------

TEST(FixedPoint, RunsUnderDenormalsAreZero) {
    // volatile makes the program load and compare the value at run time, under the processor's
    // current mode, and keeps the compiler from folding the comparison.
    volatile double s = subnormal;
    ASSERT_TRUE(s == 0.0) << "the subnormal cases below need DAZ set";
}

TEST(FixedPoint, ValuesFillTheirFieldsRoundedOrAsStars) {
    struct row {
        double v;
        int w, d;
        const char* text;
    };
    // The rows hold bare pointers into these strings, so the strings must stay alive and unchanged
    // while the table is used.
    const std::string stars25(25, '*'), stars12(12, '*');
    const row rows[] = {
        {1.0, 25, 16, "       1.0000000000000000"},
        {0.1, 25, 16, "       0.1000000000000000"},
        {-0.5, 25, 16, "      -0.5000000000000000"},
        {2.504 / 0.529177249, 25, 16, "       4.7318738754016243"},
        {0.0, 25, 16, "       0.0000000000000000"},
        {-0.0, 25, 16, "       0.0000000000000000"},
        {-6e-17, 25, 16, "      -0.0000000000000001"},
        {-1e-20, 25, 16, "      -0.0000000000000000"},
        {12345678.9, 25, 16, "12345678.9000000003725290"},
        {-1234567.8, 25, 16, "-1234567.8000000000465661"},
        {-12345678.9, 25, 16, stars25.c_str()},
        {nan_value, 25, 16, "                      NaN"},
        {-nan_value, 25, 16, "                      NaN"},
        {-inf, 25, 16, "                -Infinity"},
        {inf, 25, 16, "                 Infinity"},
        {0x1p-17, 25, 16, "       0.0000076293945312"},     // halfway, down to even
        {0x3p-17, 25, 16, "       0.0000228881835938"},     // halfway, up to even
        {2.66, 25, 16, "       2.6600000000000001"},
        {99999999.99999999, 25, 16, "99999999.9999999850988388"},
        {1e8, 25, 16, stars25.c_str()},
        {-9999999.9995, 25, 16, "-9999999.9995000008493662"},
        {-1e7, 25, 16, stars25.c_str()},
        {1e300, 25, 16, stars25.c_str()},
        {subnormal, 25, 16, "       0.0000000000000000"},
        {-subnormal, 25, 16, "       0.0000000000000000"},  // a zero under DAZ: no sign
        {12.3456, 12, 3, "      12.346"},
        {0.0005, 12, 3, "       0.001"},  // the double lies just above 0.0005
        {-0.0004, 12, 3, "      -0.000"},
        {12345678.9995, 12, 3, "12345679.000"},
        {99999999.9995, 12, 3, stars12.c_str()},  // rounds to 100000000.000
        {99999999.9994, 12, 3, "99999999.999"},
        {-9999999.9995, 12, 3, stars12.c_str()},
        {-9999999.9994, 12, 3, "-9999999.999"},
        {0x1p-4, 12, 3, "       0.062"},  // halfway cases at 3 decimals
        {0x3p-4, 12, 3, "       0.188"},
        {-inf, 12, 3, "   -Infinity"},
        // Forms the program does not use still follow the rules exactly.
        {0.5, 2, 0, "0."},
        {1.5, 2, 0, "2."},
        {2.5, 2, 0, "2."},
        {0.25, 5, 4, ".2500"},   // L = w + 1: the leading 0 is dropped
        {-0.25, 6, 4, "-.2500"},
        {-0.25, 5, 4, "*****"},
        {0.99996, 5, 4, "*****"},  // rounds to 1.0000, which needs 6 columns
        {nan_value, 3, 1, "NaN"},
        {nan_value, 2, 1, "**"},
        {inf, 7, 3, "    Inf"},
        {-inf, 8, 3, "    -Inf"},
        {-inf, 3, 1, "***"},
        {-inf, 9, 0, "-Infinity"},
        {inf, 8, 0, "Infinity"},
        {inf, 7, 0, "    Inf"},
        {0x1p70, 30, 2, "     1180591620717411303424.00"},
        {0.1, 30, 27, " 0.100000000000000005551115123"},
        {0.1, 30, 28, "0.1000000000000000055511151231"},
        {0.1, 29, 28, ".1000000000000000055511151231"},
        {0.1, 28, 28, "****************************"},
        {-0x1p-30, 40, 35, "  -0.00000000093132257461547851562500000"},
        {0x1p-1022, 30, 20, "        0.00000000000000000000"},
        {0x3p-23, 30, 22, "      0.0000003576278686523438"},  // halfway cases with many decimals
        {0x5p-23, 30, 22, "      0.0000005960464477539062"},
        {-0x7p-23, 30, 22, "     -0.0000008344650268554688"},
        {0.5, 30, 0, "                            0."},
        {2.5, 30, 0, "                            2."},
        {3.5, 30, 0, "                            4."},
        {9.5, 30, 0, "                           10."},  // carries into a new leading digit
        {0x1.fffffffffffffp-1, 40, 15, "                       1.000000000000000"},
        {-0x1.fffffffffffffp-1, 40, 15, "                      -1.000000000000000"},
        {99.99999999999999, 40, 13, "                       100.0000000000000"},
    };
    for (const row& r : rows) {
        std::string got = fixed_text(r.v, r.w, r.d);
        EXPECT_EQ(got, r.text) << hex(r.v) << " w=" << r.w << " d=" << r.d;
        // A field is all stars exactly when the value does not fit, so the expected text also
        // gives the expected answer of fits_fixed. NaN and infinity count as fitting when their
        // text does.
        EXPECT_EQ(textio::fits_fixed(r.v, r.w, r.d), !all_asterisks(r.text)) << hex(r.v) << " w=" << r.w;
        // Sends the same value through a whole record, to show that the layout path produces the
        // same columns as the direct call.
        EXPECT_EQ(written({textio::fixed_width(r.w, r.d, r.v)}), std::string(r.text) + "\n");
    }
    EXPECT_EQ(written({textio::fixed_default(2.66)}), "       2.6600000000000001\n");
}

TEST(FixedPoint, FitsAgreesAtTheBounds) {
    // Values straddling the last representable magnitude of each form.
    struct row {
        double v;
        int w, d;
        bool fits;
    };
    // Width 25 with 16 decimals leaves 8 integer columns, or 7 after a minus sign, hence the
    // bounds 1e8 and -1e7. Doubles just below 1e8 are about 1.5e-8 apart, so this neighbour still
    // prints as 99999999.99... at 16 decimals but rounds up to nine integer digits at 3.
    const double below_1e8 = std::nextafter(1e8, 0.0);
    const double above_minus_1e7 = std::nextafter(-1e7, 0.0);
    const row rows[] = {
        {below_1e8, 25, 16, true},
        {1e8, 25, 16, false},
        {std::nextafter(1e8, 2e8), 25, 16, false},
        {above_minus_1e7, 25, 16, true},
        {-1e7, 25, 16, false},
        {std::nextafter(-1e7, -2e7), 25, 16, false},
        {below_1e8, 12, 3, false},  // rounds up to 100000000.000
        {std::nextafter(99999999.9995, 0.0), 12, 3, true},
        {99999999.9995, 12, 3, false},
        {above_minus_1e7, 12, 3, false},
        {std::nextafter(-9999999.9995, 0.0), 12, 3, true},
        {-9999999.9995, 12, 3, false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(textio::fits_fixed(r.v, r.w, r.d), r.fits) << hex(r.v) << " w=" << r.w;
        // The predicate and the writer are checked separately against the same flag, so neither
        // can drift from the other at a bound.
        EXPECT_EQ(!all_asterisks(fixed_text(r.v, r.w, r.d)), r.fits) << hex(r.v) << " w=" << r.w;
        EXPECT_EQ(fixed_text(r.v, r.w, r.d), reference_fixed(r.v, r.w, r.d)) << hex(r.v);
    }
}

TEST(FixedPoint, MatchesExactReferenceOnRandomDoubles) {
    // The fixed seed repeats the same sequence on each run, so a reported failure can be
    // reproduced with the same library.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-70, 27);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
    std::uniform_int_distribution<std::uint64_t> odd(0, std::uint64_t{1} << 42);
    std::uniform_int_distribution<int> steps(-40, 40);
    auto draw = [&](int kind) -> double {
        double sign = (rng() & 1) != 0 ? -1.0 : 1.0;
        switch (kind) {
            case 0: return coordinate(rng);
            // Setting bit 52 gives a full 53-bit mantissa, so the value lies in [2^e, 2^(e+1)) for
            // the drawn exponent e. The top exponent 27 goes past 1e8, so fields of stars are
            // drawn too.
            case 1: return sign * std::ldexp(static_cast<double>(mantissa(rng) | (std::uint64_t{1} << 52)),
                                             exponent(rng) - 52);
            // An odd multiple of 2^-17 has exactly 17 decimals, the last being 5, which is a tie
            // at 16. The odd factor is at most 2^43 + 1, so it converts to double exactly.
            case 2: return sign * std::ldexp(static_cast<double>(2 * odd(rng) + 1), -17);  // halfway, 16 decimals
            case 3: return sign * std::ldexp(static_cast<double>(2 * odd(rng) + 1), -4);   // halfway, 3 decimals
            case 4: {  // near the bounds
                double v = (rng() & 1) != 0 ? 1e8 : -1e7;
                // Walks up to 40 neighbouring doubles from the bound: towards zero for negative n,
                // away from it for positive n, where the target 2 * v has the sign of v. With n =
                // 0 the bound itself is tested.
                for (int n = steps(rng); n != 0; n += n < 0 ? 1 : -1) v = std::nextafter(v, n < 0 ? 0.0 : 2 * v);
                return v;
            }
            // Magnitudes up to 99999.999 with at most three decimals, each stored as the nearest
            // double.
            default: return sign * static_cast<double>(rng() % 100000000) / 1000.0;
        }
    };
    int failures = 0;
    for (int n = 0; n < 100000 && failures < 10; ++n) {
        double v = draw(n % 6);
        for (auto [w, d] : {std::pair{25, 16}, std::pair{12, 3}}) {
            std::string want = reference_fixed(v, w, d);
            std::string got = fixed_text(v, w, d);
            bool fits = textio::fits_fixed(v, w, d);
            // fits and all_asterisks must be opposites, so it is their being equal that marks a
            // failure.
            if (got != want || fits == all_asterisks(want)) {
                ++failures;
                ADD_FAILURE() << hex(v) << " w=" << w << " d=" << d << "\n got  " << got << "\n want " << want
                              << "\n fits " << fits;
            }
        }
        // Widths and decimals beyond the fast method's range, on fewer values.
        if (n % 10 == 0) {
            // Here n is a multiple of ten and therefore even, so the values are of kinds 0, 2 and
            // 4. In the form 9 with 8 decimals, a value below 1 only fits by giving up its leading
            // 0.
            for (auto [w, d] : {std::pair{45, 30}, std::pair{30, 22}, std::pair{19, 10}, std::pair{9, 8},
                                std::pair{6, 0}}) {
                std::string want = reference_fixed(v, w, d);
                std::string got = fixed_text(v, w, d);
                if (got != want || textio::fits_fixed(v, w, d) == all_asterisks(want)) {
                    ++failures;
                    ADD_FAILURE() << hex(v) << " w=" << w << " d=" << d << "\n got  " << got << "\n want " << want;
                }
            }
        }
    }
}

TEST(FixedPoint, ExtremeMagnitudesInWideFields) {
    // Every digit of the largest and smallest normal doubles, and fields whose
    // width or decimals go beyond what 128-bit arithmetic holds.
    const double values[] = {std::numeric_limits<double>::max(), -0x1.23456789abcdep1000, 1e300, 0x1p64,
                             -1e22, 1e23, 0x1p-1022, -0x1.fffffffffffffp-1000, 1e-300, 0x1p-100};
    struct form {
        int w, d;
    };
    // The first two forms have room for all 309 integer digits of the largest double, while 30
    // columns force stars for it. The form with 1075 decimals shows every digit of 2^-1022, which
    // has 1022 decimals.
    const form forms[] = {{330, 2}, {340, 0}, {30, 2}, {1200, 1100}, {1100, 1075}, {60, 40}, {30, 21}};
    for (double v : values) {
        for (const form& f : forms) {
            std::string want = reference_fixed(v, f.w, f.d);
            EXPECT_EQ(fixed_text(v, f.w, f.d), want) << hex(v) << " w=" << f.w << " d=" << f.d;
            EXPECT_EQ(textio::fits_fixed(v, f.w, f.d), !all_asterisks(want)) << hex(v) << " w=" << f.w;
        }
    }
    // The smallest normal double: 307 zero decimals, its 715 digits, then
    // zeros up to the field's 1075 decimals.
    std::string tiny = fixed_text(0x1p-1022, 1100, 1075);
    // "0." and 1075 decimals take 1077 of the 1100 columns, which leaves 23 blanks. The
    // significant digits therefore start at 23 + 2 + 307 = 332.
    EXPECT_EQ(tiny.substr(0, 332), std::string(23, ' ') + "0." + std::string(307, '0'));
    EXPECT_EQ(tiny.substr(332, 40), "2225073858507201383090232717332404064219");
    // The 715 digits end at 332 + 715 = 1047, so these are the last 40 of them.
    EXPECT_EQ(tiny.substr(1007, 40), "8678315290680984617210924625396728515625");
    // 1075 - 307 - 715 = 53 decimals are left as padding.
    EXPECT_EQ(tiny.substr(1047), std::string(53, '0'));
}

TEST(IntegerForms, WidthFormStarsWhatIsTooWideMinimalFormAlwaysFits) {
    struct row {
        std::int32_t v;
        int w;  // 0: int_minimal
        const char* text;
    };
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // literal. It needs 11 columns with its sign, so width 10 must give stars.
    const row rows[] = {
        {7, 2, " 7"},
        {-5, 2, "-5"},
        {0, 2, " 0"},
        {-12, 2, "**"},
        {100, 2, "**"},
        {99, 2, "99"},
        {2024, 4, "2024"},
        {-999, 4, "-999"},
        {12345, 4, "****"},
        {-2147483647 - 1, 11, "-2147483648"},
        {-2147483647 - 1, 10, "**********"},
        {0, 0, "0"},
        {7, 0, "7"},
        {-12, 0, "-12"},
        {2147483647, 0, "2147483647"},
        {-2147483647 - 1, 0, "-2147483648"},
    };
    for (const row& r : rows) {
        std::string got = r.w == 0 ? written({textio::int_minimal(r.v)})
                                   : written({textio::int_width(r.w, r.v)});
        EXPECT_EQ(got, std::string(r.text) + "\n") << r.v << " w=" << r.w;
    }
}

TEST(Records, EachLayoutItemWritesItsColumnsAndEveryRecordEnds) {
    using namespace textio;
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    struct row {
        std::string got;
        std::string want;
    };
    // A skip only leaves blanks if a text item follows it in the same record, and even an empty
    // one is enough: skip 5 then "" gives five blanks, while a skip before a record end or at the
    // end of the layout vanishes. A width form for text pads on the left and, when the text is too
    // long, keeps its first characters.
    const row rows[] = {
        {written({record_end(), skip_columns(3), char_natural("Total")}), "\n   Total\n"},
        {written({skip_columns(3), char_natural(thirty)}), "   " + thirty + "\n"},
        {written({skip_columns(5), char_natural("")}), "     \n"},
        {written({char_natural("a"), skip_columns(4)}), "a\n"},  // trailing skip adds nothing
        {written({char_natural("a"), skip_columns(2), record_end(), char_natural("b")}), "a\nb\n"},
        {written({skip_columns(2), record_end(), record_end()}), "\n\n\n"},
        {written({char_width(2, "N ")}), "N \n"},
        {written({char_width(2, "N")}), " N\n"},
        {written({char_width(2, "Ga_x")}), "Ga\n"},
        {written({char_width(2, "")}), "  \n"},
        {written({text_literal("x"), skip_columns(2), text_literal("y")}), "x  y\n"},
        {written({char_width(2, "Ga"), char_natural("  1.00"), char_natural("  ./")}), "Ga  1.00  ./\n"},
        {written({fixed_default(0.5), fixed_default(-0.25), fixed_default(1e9), char_natural("  m  1  1  1")}),
         "       0.5000000000000000      -0.2500000000000000*************************  m  1  1  1\n"},
        {written({int_width(4, 12), skip_columns(2), int_width(2, 3), int_minimal(-7)}), "  12   3-7\n"},
        {written({}), "\n"},
    };
    for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(Records, LongTextItemKeptWhole) {
    // Longer than any stack buffer a record starts in.
    std::string big(5000, 'q');
    // A different last character shows that the end of the text arrives, and in its place, which a
    // run of equal letters would not.
    big[4999] = 'z';
    EXPECT_EQ(written({textio::skip_columns(3), textio::char_natural(big), textio::int_minimal(5)}),
              "   " + big + "5\n");
}

TEST(Records, WriteAppendsRecordsToTheUnit) {
    scratch_dir dir;
    const std::string path = dir.file("out");
    const int unit = 31;
    textio::connect_output(unit, path);
    // The record end inside the layout makes this one call write two records, and the end of the
    // call closes the second, so the next write starts on a fresh line.
    textio::write(unit, {textio::text_literal("head"), textio::record_end(), textio::fixed_width(12, 3, -0.0004)});
    textio::write(unit, {textio::skip_columns(5), textio::char_natural("")});
    textio::close_unit(unit);
    EXPECT_EQ(dir.get("out").value_or("<missing>"), "head\n      -0.000\n     \n");
}

TEST(Records, WritingAtomRecordsDoesNotAllocate) {
    scratch_dir dir;
    const int unit = 32;
    textio::connect_output(unit, dir.file("atoms"));
    // Each record is three fields of 25 columns, 12 characters of text and a newline: 88 bytes,
    // the size the checks below count with.
    auto atom = [unit](double x) {
        textio::write(unit, {textio::fixed_default(x), textio::fixed_default(-x), textio::fixed_default(x / 3),
                             textio::char_natural("  m  1  1  1")});
    };
    atom(0.5);  // the unit's buffer is set up by its first record
    // Nothing but the atom calls may stand between this reading and the comparison, since any
    // string built there would be counted too.
    std::size_t before = allocations;
    for (int n = 0; n < 20000; ++n) atom(n * 0.001);  // several buffer flushes
    EXPECT_EQ(allocations, before);
    textio::close_unit(unit);
    auto text = dir.get("atoms");
    ASSERT_TRUE(text.has_value());
    // 20000 records from the loop and the one written before it.
    EXPECT_EQ(text->size(), 20001u * 88u);
    // The first record came before the loop, so the record for n is at index n + 1.
    EXPECT_EQ(text->substr(88 * 1001, 88),  // n = 1000
              "       1.0000000000000000      -1.0000000000000000       0.3333333333333333  m  1  1  1\n");
}

}  // namespace
