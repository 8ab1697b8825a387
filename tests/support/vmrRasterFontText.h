#ifndef VMRRASTERFONTTEXT_H
#define VMRRASTERFONTTEXT_H

// Text in an AFP raster character set of uneven increments: a BDF font laid
// into FOCA fields (vmrBdfFixture.h) and read by the character set parser,
// with a user code page of its own that names the set's GCGIDs for the
// EBCDIC letters and the blank. Runs are made as the PTOCA parser makes
// them: the bytes as read, the converted text, the mapped font.
//
//   class MyTest : public vmrRasterFontText { ... };
//   zorTextObject* t = run(100, 120, "software");   // owned by the caller

#include <algorithm>
#include <memory>
#include <string>

#include "vmrBdfFixture.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPFont.h"
#include "zorCharSetParser.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorMappedRes.h"
#include "zorResParser.h"
#include "zorTextObject.h"

class vmrRasterFontText : public vmrSharedStreamTest
{
protected:
    vmrBdfFont bdf;
    std::unique_ptr<zorAFPFont> set;
    zorCodePage codePage;
    zorMappedRes mapped;

    // The characters the code page maps; others have no GCGID.
    static const char* mappedCharacters() { return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ "; }

    void SetUp() override { load("helvB12.bdf"); }

    void load(const char* bdfFile)
    {
        vmrSharedStreamTest::SetUp();
        bdf = vmrReadBdf(vmrBdfPath(bdfFile));
        feed(vmrFocaFromBdf(bdf, vmrFocaOptions()));
        set.reset(static_cast<zorAFPFont*>(
            zorGlobalDSPool::getSingleton()->getCharSetParser()->parse("C0BDF000", zorResParser::SPOOL_LEVEL, nullptr)));
        ASSERT_NE(nullptr, set);
        set->setCharSetFound(true);
        codePage.setFound(true);
        codePage.setCodePageName("T1USER01");
        codePage.createAndInitMappingTable(256);
        for (const char* c = mappedCharacters(); *c != 0; ++c)
            codePage.setCharName(vmrEbcdic(std::string(1, *c))[0], vmrFocaGcgid(glyphOf(*c)).c_str());
        codePage.setSpaceCharCodePoint(0x40);
        mapped.setMappedRes(set.get());
        mapped.setMappedCodePage(&codePage);
    }

    // The BDF glyph of an ASCII character (the first glyph when none).
    size_t glyphOf(char c) const
    {
        for (size_t i = 0; i < bdf.glyphs.size(); ++i)
            if (bdf.glyphs[i].encoding == c)
                return i;
        return 0;
    }
    const vmrBdfGlyph& glyph(char c) const { return bdf.glyphs[glyphOf(c)]; }

    // The set's own width of a text in pels: its maximum increment is its
    // widest pattern; the blank, which the set has, moves by its own
    // increment.
    int widthOf(const std::string& text) const
    {
        int widest = 1;
        for (const vmrBdfGlyph& g : bdf.glyphs)
            widest = std::max(widest, g.width);
        int w = 0;
        for (char c : text)
            w += c == ' ' ? glyph(c).advance : std::min(glyph(c).advance, widest);
        return w;
    }

    // A run at (x, y) in units of 240 an inch along axes 0 and 90, or turned
    // by iRot.
    zorTextObject* run(float x, float y, const std::string& text, unsigned short iRot = 0)
    {
        const vmrBytes read = vmrEbcdic(text);
        auto* r = new zorTextObject(_zorFloatPoint{x, y}, &mapped, reinterpret_cast<const char*>(read.data()),
                                    reinterpret_cast<const unsigned char*>(text.c_str()),
                                    static_cast<unsigned short>(text.size()), iRot,
                                    static_cast<unsigned short>((iRot + 90) % 360), 0, 0);
        r->setIAbsolute(true);
        r->setBAbsolute(true);
        r->setUnitsPerInch(240);
        r->setAfpFont(set.get());
        r->fillCodePageUsedChar();
        return r;
    }
};

#endif
