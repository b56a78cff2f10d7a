/*
 * Checks the conversions of Variant in two halves. A table runs each value through every target
 * type and compares the results, and a list of calls covers the values that have to raise
 * EVariantError, along with what Null and words for booleans give.
 */
#include "platform/rtl/variants.h"

#include <gtest/gtest.h>

#include <functional>

namespace variants_test {

using namespace Variants;

TEST(Variants, ValuesConvertToWhatTheirTypesAllow) {
    struct Case {
        Variant Value;
        uint16_t Type;
        int32_t Int;
        double Double;
        bool Bool;
        int64_t Currency;
        const char* Text;
    };
    // Halves round to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Currency is a count
    // of ten-thousandths: 2.5 is 25000, and 1.23456 is held as 12346, which is why it reads back
    // as 1.2346.
    const Case cases[] = {
        {Variant(), varEmpty, 0, 0, false, 0, ""},
        {Variant(int32_t(-7)), varInteger, -7, -7, true, -70000, "-7"},
        {Variant(2.5), varDouble, 2, 2.5, true, 25000, "2.5"},
        {Variant(3.5), varDouble, 4, 3.5, true, 35000, "3.5"},
        // True is -1 as a number.
        {Variant(true), varBoolean, -1, -1, true, -10000, "True"},
        {Variant(u" 42 "), varOleStr, 42, 42, true, 420000, " 42 "},
        {Variant("1.25"), varString, 1, 1.25, true, 12500, "1.25"},
        {Variant::FromCurrency(1.23456L), varCurrency, 1, 1.2346, true, 12346, "1.2346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Value.VarType(), c.Type);
        EXPECT_EQ(VarToInt(c.Value), c.Int);
        EXPECT_DOUBLE_EQ(VarToDouble(c.Value), c.Double);
        EXPECT_EQ(VarToBool(c.Value), c.Bool);
        EXPECT_EQ(VarToCurrency(c.Value), c.Currency);
        EXPECT_EQ(VarToStr(c.Value), c.Text);
    }
}

TEST(Variants, ValuesThatDoNotConvertRaise) {
    // Besides Null and text that does not parse, these include numbers too large for the target: 2
    // to the power 40 and 1e12 exceed 32 bits, and 1e300 exceeds a Currency.
    const std::function<void()> failing[] = {
        [] { VarToInt(Variant::Null()); },           [] { VarToDouble(Variant::Null()); },
        [] { VarToBool(Variant::Null()); },          [] { VarToInt(Variant("twelve")); },
        [] { VarToDouble(Variant(u"1,5x")); },       [] { VarToBool(Variant("maybe")); },
        [] { VarToInt(Variant(int64_t(1) << 40)); }, [] { VarToInt(Variant(1e12)); },
        [] { VarToCurrency(Variant(1e300)); },
    };
    for (size_t i = 0; i < std::size(failing); ++i)
        EXPECT_THROW(failing[i](), EVariantError) << "case " << i;
    // Text is the exception for Null: it gives an empty string where the numeric and boolean
    // conversions raise.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_FALSE(VarToBool(Variant("False")));
    EXPECT_TRUE(VarToBool(Variant(u"true")));
    try {
        VarToInt(Variant::Null());
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
    }
}

} // namespace variants_test
