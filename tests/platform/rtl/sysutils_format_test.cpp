/*
 * Checks the conversions between values and text: Format, the float and integer conversions, Val
 * and TextToFloat. Most tests walk a table of inputs and exact expected strings and stream an
 * identifying text on failure, so the broken row can be found. A call that is given no settings
 * reads the global FormatSettings. A test that wants other separators therefore either passes its
 * own TFormatSettings or changes the global one under a guard that puts it back. Bad input is
 * checked as closely as good input, through the exception message, the error position or the
 * default returned.
 */
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sysutils_format_test {

using namespace Sysutils;

namespace {

// Restores the global locale after a test changed it.
class FormatSettingsGuard {
public:
    // The copy is taken here, so the guard has to be declared before the first change to
    // FormatSettings; declared later, it would restore the changed values.
    FormatSettingsGuard() : FSaved(FormatSettings) {}
    // Running in the destructor covers an early return and an exception too, so later tests in the
    // same process do not inherit a changed separator.
    ~FormatSettingsGuard() { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

// One table row. The arguments sit in a vector so that rows with different numbers and types of
// arguments fit one table.
struct FormatCase {
    const char* Fmt;
    std::vector<TVarRec> Args;
    const char* Expected;
};

// Hands the row to Format as a span, because the number of arguments is known only at run time.
// The braced and loose argument forms are covered by the CallStyles test.
AnsiString FormatOf(const FormatCase& C) {
    return Format(C.Fmt, std::span<const TVarRec>(C.Args));
}

} // namespace

// Precision is a minimum number of digits without the sign, while zero fill counts the sign in the
// width: %.4d and %05d both turn -42 into -0042. Left alignment switches zero fill off, so %-05d
// pads 42 with blanks. The argument's own size sets the hex digits of a negative value: -1 gives
// eight F as an int and sixteen as an int64_t. An unsigned 64-bit maximum stays positive even
// under %d.
TEST(Format, Integers) {
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%d", {-7}, "-7"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.4d", {42}, "0042"},
        {"%.4d", {-42}, "-0042"},
        {"%02d:%02d:%02d", {7, 5, 30}, "07:05:30"},
        {"%05d", {-42}, "-0042"},
        {"%-05d|", {42}, "42   |"},
        {"%01d", {7}, "7"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%u", {3000000000u}, "3000000000"},
        {"%d", {int64_t(1) << 40}, "1099511627776"},
        {"%d", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
        {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"%d", {uint8_t(200)}, "200"},
        {"%d", {true}, "1"},
        {"%ld and %lu", {5, 6}, "5 and 6"},
        {"%6d", {-123}, "  -123"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatOf(c), c.Expected) << c.Fmt;
}

// Precision cuts text, so %.2s of abc gives ab. Wide text comes out as single Windows-1252 bytes:
// U+20AC becomes 0x80. A null character pointer formats as empty text, and %c takes a character
// code as well as a character, 66 giving B.
TEST(Format, StringsCharsAndPointers) {
    AnsiString s = "abc";
    WideString w = u"\u00e9t\u00e9";
    int dummy = 0;
    const FormatCase cases[] = {
        {"%s", {s}, "abc"},
        {"[%5s]", {"ab"}, "[   ab]"},
        {"[%-5s]", {"ab"}, "[ab   ]"},
        {"%.2s", {"abc"}, "ab"},
        {"%s", {'x'}, "x"},
        {"%s", {w}, "\xe9t\xe9"},
        {"%s", {u"\u20ac"}, "\x80"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"%c%c", {'A', 66}, "AB"},
        {"%c", {char16_t(0x00e9)}, "\xe9"},
        {"100%%", {}, "100%"},
        {"%s%%", {"50"}, "50%"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatOf(c), c.Expected) << c.Fmt;

    // A pointer is zero-filled to two hex digits for each of its bytes. The sixteen digits
    // expected here belong to an eight-byte pointer; the size check below follows sizeof instead.
    AnsiString p = Format("%p", {reinterpret_cast<void*>(uintptr_t(0x1234))});
    EXPECT_EQ(p, "0000000000001234");
    EXPECT_EQ(Format("%p", {&dummy}).size(), sizeof(void*) * 2);
}

// An explicit index also moves the position for what follows: after %1:s has taken b, a plain %s
// takes the next argument, c. A star takes its number from the arguments ahead of the value, so
// %*.*f with 8, 3 and 3.14159 means width 8 and three decimals.
TEST(Format, IndexesAndStars) {
    const FormatCase cases[] = {
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},
        {"%0:s-%0:s", {"x"}, "x-x"},
        {"%*d", {5, 42}, "   42"},
        {"%-*d|", {4, 1}, "1   |"},
        {"%.*f", {1, 2.25}, "2.3"},
        {"%*.*f", {8, 3, 3.14159}, "   3.142"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatOf(c), c.Expected) << c.Fmt;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For %e the precision counts all
// mantissa digits, so %.3e of 12345.678 is 1.23E+004. %g drops trailing zeros and turns to an
// exponent when the integer part has more digits than the precision, as 1234.5 does with three.
// Rounding comes before grouping: -999.999 becomes -1,000.00, with the separator the carry calls
// for.
TEST(Format, Floats) {
    const FormatCase cases[] = {
        {"%f", {1.5}, "1.50"},
        {"%.3f", {-0.0005}, "-0.001"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.6lf", {48000.123456789}, "48000.123457"},
        {"%8.2f|", {3.14159}, "    3.14|"},
        {"%08.2f", {-3.14159}, "-0003.14"},
        {"%e", {1.5}, "1.50000000000000E+000"},
        {"%.3e", {12345.678}, "1.23E+004"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%.2e", {-0.000123}, "-1.2E-004"},
        {"%g", {0.5}, "0.5"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%g", {100.0}, "100"},
        {"%g", {1e20}, "1E020"},
        {"%.3g", {1234.5}, "1.23E003"},
        {"%g", {0.0}, "0"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {1234.5}, "1,235"},
        {"%n", {-999.999}, "-1,000.00"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-1234.5}, "($1,234.50)"},
        {"%f", {1.5f}, "1.50"},
        {"%f", {1.25L}, "1.25"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatOf(c), c.Expected) << c.Fmt;

    // These values have no digits to lay out, so they come out as words, and the infinity keeps
    // its sign.
    EXPECT_EQ(Format("%f", {std::numeric_limits<double>::quiet_NaN()}), "NAN");
    EXPECT_EQ(Format("%g", {-std::numeric_limits<double>::infinity()}), "-INF");
}

TEST(Format, CallStyles) {
    EXPECT_EQ(Format("%02d:%02d", {9, 5}), "09:05");
    EXPECT_EQ(Format("%02d:%02d", 9, 5), "09:05");
    // 0.25 is exact in binary, so this is a true half and must round up to 0.3.
    EXPECT_EQ(Format("%d-%s-%.1f", 3, AnsiString("x"), 0.25), "3-x-0.3");
    EXPECT_EQ(Format("plain"), "plain");
    EXPECT_EQ(Format("Messages\\%02d%02d%02d-%02d%02d%02d-%s.TXT", {26, 12, 9, 14, 7, 9, "AB_C"}),
              "Messages\\261209-140709-AB_C.TXT");
    // The settings passed in decide both separators, and the global ones stay as they are, so no
    // guard is needed here.
    TFormatSettings german;
    german.DecimalSeparator = ',';
    german.ThousandSeparator = '.';
    EXPECT_EQ(Format("%.1f|%n", {2.5, 1234.5}, german), "2,5|1.234,50");
}

// Argument types are matched strictly: %d refuses 1.5 and %f refuses the integer 1. A missing
// argument has its own message, while an unknown letter or a specifier cut off by the end of the
// text is reported like a wrong type. The message quotes the whole format, not just the part that
// failed.
TEST(Format, ErrorsNameTheFormat) {
    struct ErrorCase {
        const char* Fmt;
        std::vector<TVarRec> Args;
        const char* Message;
    };
    const ErrorCase cases[] = {
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%s", {true}, "Format '%s' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
        {"abc%", {}, "Format 'abc%' invalid or incompatible with argument"},
        {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
        {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%p", {1}, "Format '%p' invalid or incompatible with argument"},
    };
    for (const ErrorCase& c : cases) {
        try {
            Format(c.Fmt, std::span<const TVarRec>(c.Args));
            // The message is compared only in the handler, so without this line a call that raises
            // nothing would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.Fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

// Values are rounded to fifteen significant digits and trailing zeros are dropped. Fixed notation
// holds up to 999999999999999 and down to 0.00001; 1e15 and 0.000001 switch to an exponent written
// without plus sign or padding. Negative zero loses its sign.
TEST(FloatToStr, GeneralFifteenDigits) {
    struct Case {
        // The literals in the table are doubles widened to this type, so 0.1 arrives with the
        // error of a double, which lies beyond the fifteenth digit and does not show.
        long double Value;
        const char* Expected;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {100.0, "100"},
        {0.285, "0.285"},
        {1234.5678, "1234.5678"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-2.5e100, "-2.5E100"},
        {11025.0 / 2048, "5.38330078125"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.Value), c.Expected) << static_cast<double>(c.Value);
}

TEST(FloatToStr, UsesTheDecimalSeparator) {
    FormatSettingsGuard guard;
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    // A newly built settings object has the period, whatever the global one holds at that moment.
    TFormatSettings english;
    EXPECT_EQ(FloatToStr(1.5, english), "1.5");
}

// Precision limits the significant digits and is applied before Digits: 1234.5678 with 6 and 3 is
// first rounded to 1234.57, then filled up to 1234.570. A value too large for the precision, such
// as 1e20 with 15, leaves fixed notation. For the exponent and general forms Digits is the least
// number of exponent digits, so 1e20 with 3 gives 1E020. A negative value that rounds to zero
// shows no minus.
TEST(FloatToStrF, Formats) {
    struct Case {
        long double Value;
        TFloatFormat Format;
        int Precision, Digits;
        const char* Expected;
    };
    const Case cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        {1234.5678, ffFixed, 6, 3, "1234.570"},
        {0.005, ffFixed, 15, 2, "0.01"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234.5678, ffNumber, 15, 2, "1,234.57"},
        {-1234567.0, ffNumber, 15, 0, "-1,234,567"},
        {1234.5678, ffExponent, 4, 2, "1.235E+03"},
        {0.0, ffExponent, 3, 0, "0.00E+0"},
        {12.5, ffGeneral, 15, 3, "12.5"},
        {1e20, ffGeneral, 15, 3, "1E020"},
        {123456.0, ffGeneral, 3, 0, "1.23E5"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Expected) << c.Expected;
}

// Positive and negative amounts have separate layouts. 3 puts the currency text after the amount
// with a blank between, and 8 does the same behind a leading minus, so both fields are set to get
// matching forms.
TEST(FloatToStrF, CurrencyForms) {
    TFormatSettings s;
    s.CurrencyString = "EUR";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    EXPECT_EQ(FloatToStrF(5, ffCurrency, 15, 2, s), "5.00 EUR");
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2, s), "-5.00 EUR");
}

// A # shows a digit only where the number has one, so zero under #### gives empty text, while a 0
// forces the digit. Literals may stand between digits: 1234 under 00-00 is 12-34. A negative value
// takes the second section if there is one and a minus sign otherwise. E+ writes the sign of a
// positive exponent and E- leaves it out. An empty picture gives 2.5 in its general form.
TEST(FormatFloat, Pictures) {
    struct Case {
        const char* Format;
        long double Value;
        const char* Expected;
    };
    // The zero section is chosen by the rounded value: 0.01 rounds to 0.0 and prints zero, while
    // 0.05 rounds to 0.1 and stays in the first section.
    const Case cases[] = {
        {"####", 0.0, ""},
        {"####", 1700.4, "1700"},
        {"####", 1700.5, "1701"},
        {"####", 3.7, "4"},
        {"0.00", 3.14159, "3.14"},
        {"0.00", 0.5, "0.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999.0, "999"},
        {"0.###", 1.5, "1.5"},
        {"0.###", 2.0, "2"},
        {"000", 7.0, "007"},
        {"00-00", 1234.0, "12-34"},
        {"0.0;(0.0)", -2.25, "(2.3)"},
        {"0.0;(0.0);'zero'", 0.01, "zero"},
        {"0.0;(0.0);'zero'", 0.05, "0.1"},
        {"0.00E+00", 12345.0, "1.23E+04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 12345.0, "1.23E04"},
        {"'x='0", 5.0, "x=5"},
        {"\"Hz\" 0", 5.0, "Hz 5"},
        {"0 Hz", -5.0, "-5 Hz"},
        {"", 2.5, "2.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected) << c.Format;
}

// The second argument of IntToHex is a minimum, so it cuts nothing: an int32_t of -1 keeps its
// eight digits although two are asked for, and zero still gives one digit when none are.
TEST(IntToStr, ValuesAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    // Written as a subtraction because 2147483648 does not fit an int; the plain literal would
    // have a wider type and could select another overload.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(int32_t(-1), 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-1), 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(uint8_t(0xAB), 1), "AB");
    EXPECT_EQ(IntToHex(0, 0), "0");
}

// Blanks are accepted in front but not behind. Hex text is taken as a bit pattern, so $FFFFFFFF is
// -1, while the decimal 2147483648 is out of range and refused.
TEST(StrToInt, AcceptsWhatValAccepts) {
    struct Case {
        const char* Text;
        int32_t Value;
    };
    const Case good[] = {{"42", 42},
                         {" 42", 42},
                         {"-42", -42},
                         {"+42", 42},
                         {"$FF", 255},
                         {"$ff", 255},
                         {"0x10", 16},
                         {"$FFFFFFFF", -1},
                         {"2147483647", 2147483647},
                         {"-2147483648", -2147483647 - 1},
                         {"007", 7}};
    for (const Case& c : good)
        EXPECT_EQ(StrToInt(c.Text), c.Value) << c.Text;
    const char* bad[] = {"",    " ", "42 ",        "4a",  "2147483648", "-2147483649",
                         "abc", "$", "$100000000", "1.0", "- 1"};
    for (const char* b : bad) {
        int32_t v = 99;
        EXPECT_FALSE(TryStrToInt(b, v)) << b;
        EXPECT_EQ(StrToIntDef(b, -5), -5) << b;
    }
    try {
        StrToInt("abc");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

// Code is 0 on success and otherwise the one-based position where reading stopped. Text that ends
// too soon reports one past its end, so a lone minus gives 2. In 2147483648 the tenth digit is the
// one that overflows, hence 10. On an error the value is set to 0.
TEST(Val, ErrorPositions) {
    struct Case {
        const char* Text;
        int Code;
        int32_t Value;
    };
    const Case cases[] = {{"123", 0, 123}, {"12a", 3, 0},         {"", 1, 0}, {"-", 2, 0}, {" 12 ", 4, 0},
                          {"$", 2, 0},     {"2147483648", 10, 0}, {"x", 1, 0}};
    for (const Case& c : cases) {
        // Neither -1 is an expected result, so a Val that leaves its outputs untouched fails the
        // test.
        int32_t v = -1;
        int code = -1;
        Val(c.Text, v, code);
        EXPECT_EQ(code, c.Code) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
    struct FloatCase {
        const char* Text;
        int Code;
        double Value;
    };
    // Digits may be missing on one side of the point, but an exponent needs at least one: 1e fails
    // at position 3. The expected values are exact in binary, which allows comparison without a
    // tolerance.
    const FloatCase floats[] = {
        {"1.5", 0, 1.5}, {"1e3", 0, 1000}, {".5", 0, 0.5}, {"1.", 0, 1}, {" -2.5E-1", 0, -0.25}, {"1e", 3, 0},
        {"1.5x", 4, 0},  {"abc", 1, 0},    {"", 1, 0},     {"+3", 0, 3}, {"1,5", 2, 0}};
    for (const FloatCase& c : floats) {
        double v = -1;
        int code = -1;
        Val(c.Text, v, code);
        EXPECT_EQ(code, c.Code) << c.Text;
        EXPECT_EQ(v, c.Value) << c.Text;
    }
}

// Blanks are accepted on both sides, unlike for StrToInt. Only the decimal separator in force is
// understood: a comma fails under the default settings, a period fails once the comma is set, and
// thousands separators are refused.
TEST(TextToFloat, FollowsTheDecimalSeparator) {
    double v = 0;
    EXPECT_TRUE(TextToFloat("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(TextToFloat("  -1.25e2  ", v));
    EXPECT_EQ(v, -125);
    EXPECT_FALSE(TextToFloat("1,5", v));
    EXPECT_FALSE(TextToFloat("", v));
    EXPECT_FALSE(TextToFloat("1,000.5", v));
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_TRUE(TextToFloat("1,5", v, comma));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(TextToFloat("1.5", v, comma));
    EXPECT_EQ(StrToFloat("11025.5"), 11025.5L);
    EXPECT_EQ(StrToFloatDef("x", 7), 7);
    try {
        StrToFloat("1.2.3");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1.2.3' is not a valid floating point value");
    }
}

TEST(FloatToStr, RoundTripsThroughStrToFloat) {
    // Fifteen significant digits read back to within one unit of the fifteenth digit.
    for (double x : {1.0 / 7, 22050.123456789, -3.0e-9, 6.02214076e23, 0.1, 48000.0}) {
        long double back = StrToFloat(FloatToStr(x));
        // The tolerance scales with the value, and fabs keeps it positive for the negative sample.
        // For 1/7 the fifteenth digit is worth 1e-15 and about 1.4e-15 is allowed.
        EXPECT_NEAR(static_cast<double>(back), x, std::fabs(x) * 1e-14) << x;
    }
}

} // namespace sysutils_format_test
