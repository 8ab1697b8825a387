/*
 * Tests the name and defaults a font builder holds, through a stub that builds nothing.
 */
#include <gtest/gtest.h>

#include "zorFontBuilder.h"

namespace {

struct NoFontBuilder : zorFontBuilder {
    zorRepresentation* build(zorRepresentation*) override { return nullptr; }
};

} // namespace

TEST(zorFontBuilderTest, OutputFontNameIsAnOwnedCopy)
{
    NoFontBuilder builder;
    EXPECT_EQ(nullptr, builder.getOPFontName());
    EXPECT_FALSE(builder.isQuiet());
    EXPECT_EQ(nullptr, builder.getLogStream());
    char name[] = "Helvetica";
    builder.setOPFontName(name);
    // Had the builder kept the caller's pointer, its name would now read "Xelvetica".
    name[0] = 'X';
    EXPECT_STREQ("Helvetica", builder.getOPFontName());
    // Null clears the stored name, restoring the initial state.
    builder.setOPFontName(nullptr);
    EXPECT_EQ(nullptr, builder.getOPFontName());
}
