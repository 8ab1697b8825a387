/*
 * Checks how a script parameter maps its type number to a Perl class name, and that its setters
 * fill their own field without changing the type given at construction.
 */
#include <gtest/gtest.h>

#include "zorInterpreterParameter.h"

TEST(zorInterpreterParameterTest, TypeNamesNameTheScriptClassOfObjectsOnly)
{
    struct Case {
        int type;
        const char* name;
    } cases[] = {
        {0, ""}, {1, ""}, {5, ""}, {9, ""}, {10, "vmr::Config"}, {11, "vmr::Kernel"}, {12, "vmr::Document"},
        {13, "vmr::Page"}, {14, "vmr::Text"}, {15, "vmr::Line"}, {16, "vmr::Image"}, {17, "vmr::Vector"},
        {18, "vmr::Barcode"}, {19, nullptr},
    };
    for (const Case& c : cases) {
        // The cast lets the table reach numbers such as 19, which has a null name, not an empty
        // one.
        zorInterpreterParameter p(static_cast<zorInterpreterParameter::eParamType>(c.type));
        if (c.name == nullptr)
            EXPECT_EQ(nullptr, p.getTypeName()) << c.type;
        else
            EXPECT_STREQ(c.name, p.getTypeName()) << c.type;
    }
}

TEST(zorInterpreterParameterTest, SettersKeepTheTypeAndTheirOwnField)
{
    zorInterpreterParameter p(zorInterpreterParameter::PARAM_INT);
    // The long overload leaves the type at PARAM_INT and the int field at 0.
    p.setValue(7L);
    EXPECT_EQ(zorInterpreterParameter::PARAM_INT, p.getType());
    EXPECT_EQ(7, p.getLongValue());
    EXPECT_EQ(0, p.getIntValue());
    unsigned char bytes[2] = {1, 2};
    p.setBinaryValue(bytes, 2);
    // The same pointer comes back, so the buffer must outlive the parameter's use of it.
    EXPECT_EQ(bytes, p.getBinaryValue());
    EXPECT_EQ(2u, p.getBinaryValueLength());
    EXPECT_EQ(nullptr, p.getObjectValue());
    EXPECT_EQ(zorInterpreterParameter::PARAM_NONE, zorInterpreterParameter().getType());
}
