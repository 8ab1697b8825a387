/*
 * Checks unit conversion in the scripting state against a table of worked values, then that the
 * process level reads back as it was set and that the version text is the expected one.
 */
#include <gtest/gtest.h>

#include "vmrsfState.h"

TEST(vmrsfStateTest, UnitConversions)
{
    // A resolution counts where its side is in pixels: 720 pixels at 1440 are 0.5 inch, and 10
    // pixels at 240 become 60 at 1440.
    struct Case {
        int from;
        unsigned short fromResolution;
        int to;
        unsigned short toResolution;
        double value;
        double expected;
    } cases[] = {
        {VMRSF_UNIT_MM, 0, VMRSF_UNIT_MM, 0, 7.5, 7.5},
        {VMRSF_UNIT_MM, 0, VMRSF_UNIT_INCH, 0, 25.4, 1},
        {VMRSF_UNIT_MM, 300, VMRSF_UNIT_PIXEL, 300, 25.4, 300},
        {VMRSF_UNIT_INCH, 0, VMRSF_UNIT_MM, 0, 2, 50.8},
        {VMRSF_UNIT_INCH, 0, VMRSF_UNIT_PIXEL, 0, 1, 240}, // 0 stands for 240
        {VMRSF_UNIT_PIXEL, 1440, VMRSF_UNIT_INCH, 1440, 720, 0.5},
        {VMRSF_UNIT_PIXEL, 240, VMRSF_UNIT_MM, 240, 240, 25.4},
        {VMRSF_UNIT_PIXEL, 240, VMRSF_UNIT_PIXEL, 240, 13, 13},
        {VMRSF_UNIT_PIXEL, 240, VMRSF_UNIT_PIXEL, 1440, 10, 60},
        {9, 240, 0, 480, 10, 20}, // unknown units are pixels
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, _vmrsf_convertUnitBase(c.from, c.fromResolution, c.to, c.toResolution, c.value))
            << c.from << "->" << c.to << " " << c.value;
}

TEST(vmrsfStateTest, PhaseAndVersion)
{
    // The level belongs to no object the test owns, so the test ends by putting it back to none.
    vmrsf_setProcessLevel(VMRSF_PHASE_VELMORA);
    EXPECT_EQ(5, vmrsf_getProcessLevel());
    vmrsf_setProcessLevel(VMRSF_PHASE_NONE);
    EXPECT_EQ(0, vmrsf_getProcessLevel());
    EXPECT_STREQ("2.2", vmrsf_getVersion());
}
