/*
 * Checks the generic text, line, font, image, page and spool objects used on their own: first what
 * their constructors and setters keep, then what initialize, write, flush and finalize answer.
 * Several answers turn on what an object has been given so far, such as a child for a page or a
 * stream for a spool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Drawable.h"
#include "GenericSpool.h"
#include "Image.h"
#include "ResFont.h"
#include "afpWriterTest.h"

namespace {

class GenericObjectsTest : public afpWriterTest
{
};

TEST_F(GenericObjectsTest, DrawablesKeepWhatTheyAreGiven)
{
    zor::Text text("abc", 10, 20, true, false, false, true);
    EXPECT_EQ(0, text.getColor());
    EXPECT_EQ(zor::Drawable::NAMED, text.getColorSpace());
    EXPECT_EQ(3, text.getLength());
    EXPECT_STREQ("abc", text.getText());
    // The length is fixed at construction, so six characters here still leave it at 3.
    text.setText("abcdef");
    EXPECT_EQ(3, text.getLength());
    EXPECT_TRUE(text.isAbsoluteXPosition());
    EXPECT_FALSE(text.isAbsoluteYPosition());
    EXPECT_TRUE(text.isRelativeYPosition());
    text.setYPositionIsRelative(false); // a flag once set stays set
    EXPECT_TRUE(text.isRelativeYPosition());

    // With zero bytes in the data the length has to be passed and the content compared by memcmp;
    // a string compare would stop after the A.
    zor::Text bytes("A\0B\0", (unsigned short)4, 0, 0, false, false, false, false);
    ASSERT_EQ(4, bytes.getLength());
    EXPECT_EQ(0, std::memcmp(bytes.getText(), "A\0B\0", 4));

    zor::Line line;
    const struct
    {
        // Angles above 360 keep the remainder, so 1080.5 becomes 0.5 and 720 becomes 0, while 360
        // itself and -30 stay as given.
        float given, kept;
    } angles[] = {{1080.5f, 0.5f}, {450, 90}, {720, 0}, {360, 360}, {-30, -30}};
    for (const auto& a : angles)
    {
        line.setAngle(a.given);
        EXPECT_FLOAT_EQ(a.kept, line.getAngle()) << a.given;
    }
    // An empty string counts as no warnings, so the getter answers null.
    line.setWarnings("");
    EXPECT_EQ(nullptr, line.getWarnings());
    line.setWarnings("cut");
    EXPECT_STREQ("cut", line.getWarnings());

    zor::ResFont font("Arial", 12, zor::ResFont::WEIGHT_BOLD, true, 90);
    EXPECT_EQ(zor::ResFont::TYPE_SHORT, font.getType());
    EXPECT_EQ(nullptr, font.getCodedFontName());
    EXPECT_EQ(zor::ResFont::EBCDIC_TRANSLATION, font.getTranslationEncoding());
    EXPECT_EQ(0, font.finalize());
    EXPECT_FALSE(font.isInitialized());
    text.setFont(&font);
    EXPECT_EQ(&font, text.getFont());
}

TEST_F(GenericObjectsTest, ImagesAndGenericContainersFollowTheWriteProtocol)
{
    const unsigned char data[] = {1, 2, 3};
    zor::Image image("I", data, 3, 1, 2, 0, 0, 1440, 1440, 0, 0);
    // A null pointer or a zero length makes the call a no-op, so the three bytes stay.
    image.setData(nullptr, 5);
    image.setData(data, 0);
    EXPECT_EQ(3u, image.getDataLength());
    EXPECT_EQ(1440, image.getXUnit());

    // A generic page is written once; a second write writes nothing.
    afpMemoryOut out;
    zor::Page page(100, 200);
    EXPECT_EQ(-1, page.write(&out.stream, 0, nullptr));
    page.addImage(new afpProbeImage("P1"));
    EXPECT_EQ(0, page.write(&out.stream, 0, nullptr));
    size_t once = out.bytes().size();
    EXPECT_GT(once, 0u);
    EXPECT_EQ(0, page.write(&out.stream, 0, nullptr));
    EXPECT_EQ(once, out.bytes().size());

    // The generic spool: no stream, no children; the generic add takes a
    // document even after finalize.
    zor::Spool spool;
    EXPECT_EQ(-1, spool.initialize());
    EXPECT_FALSE(spool.isInitialized());
    EXPECT_EQ(-1, spool.attachOutputStream(nullptr));
    zor::DNode<zor::WritableContext>* node = nullptr;
    EXPECT_EQ(-1, spool.flush(&out.stream, 0, &node));
    EXPECT_EQ(0, spool.finalize());
    EXPECT_EQ(0, spool.addDocument(new zor::Document()));
}

} // namespace
