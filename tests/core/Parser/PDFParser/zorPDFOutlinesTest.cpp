/*
 * Feeds small PDFs, built in memory or read from the test data folder, to zorPDFDocumentParser and
 * checks what comes out. The results are read from different places: properties from the returned
 * document, the count of unsupported objects from the parser, messages from a captured log, and
 * bookmarks from the tag list in the global resources, which tree() flattens into one comparable
 * string. Where a test reads the log, it opens the capture before it parses. The action text test
 * needs no document and calls the formatting function directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/Link.h>
#include <poppler/goo/GooString.h>

#include "MetainfoTag.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorCommentList.h"
#include "zorDocument.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorPDFDocumentParser.h"
#include "zorStream.h"

using de::tovi::ips::metainfo::ContentTag;
using de::tovi::ips::metainfo::Tag;

namespace {

// "title>page" of each tag, children in brackets.
std::string tree(de::tovi::utils::DLinkedList<Tag>* list)
{
    std::string out;
    // A null list gives an empty string, so a parse without bookmarks can be compared like any
    // other.
    for (auto* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr; n = list->getNext(n)) {
        // The cast is unchecked: the list must hold nothing but ContentTag entries.
        auto* tag = static_cast<ContentTag*>(n->getInfo());
        if (!out.empty())
            out += ' ';
        // A null name or target becomes empty text, as a std::string cannot be made from null. The
        // level follows the page: S1.1 on page 3 at level 1 gives "S1.1>3:1".
        out += std::string(tag->getName() != nullptr ? tag->getName() : "") + ">" +
               (tag->getTargetName() != nullptr ? tag->getTargetName() : "") + ":" +
               std::to_string(tag->getLevelNr());
        // The second condition keeps an empty child list from printing "[]". The recursion starts
        // with a string of its own, so blanks stand between siblings only.
        if (tag->hasChildren() && tag->getChildrenList()->getFirst() != nullptr)
            out += "[" + tree(tag->getChildrenList()) + "]";
    }
    return out;
}

class PDFOutlinesTest : public vmrTempDirTest {
protected:
    // The caller passes in the parser so that it can still ask it for its counts afterwards. A
    // null result of parseFirst arrives as an empty pointer, which the tests assert on first.
    std::unique_ptr<zorDocument> parse(const vmrPdfSpec& spec, zorPDFDocumentParser& parser)
    {
        bytes = vmrPdf(spec);
        buffer.assign(bytes.begin(), bytes.end());
        // The ini belongs to the global singleton, not to the parser, and is set before parseFirst
        // runs.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
        ini->setImmediatePageWrite(false);
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
        return std::unique_ptr<zorDocument>(parser.parseFirst(nullptr));
    }
    std::string bytes;
    // The parser is given a bare pointer into this buffer. As a member it outlives the parser and
    // document local to a test body; a second parse() in the same test would overwrite it.
    std::vector<unsigned char> buffer;
};

} // namespace

// Items jumping to a page become bookmarks, also through a named
// destination, of the catalogue's dictionary or of its name tree (kids
// under limits, as hyperref writes it, beside that dictionary); an item
// without a page hands its children up; a child that points back at its
// parent ends the walk.
TEST_F(PDFOutlinesTest, OutlineItemsBecomeBookmarkTags)
{
    vmrPdfSpec spec;
    spec.pages = {"", "", ""};
    const int o = vmrPdfFirstExtra(3); // 9: the outline root
    // Numbers an entry of spec.extra by its index, so the order of that list matters: ref(8) is
    // object 17, the root of the name tree. The pages are objects 3, 5 and 7.
    auto ref = [&](int i) { return std::to_string(o + i) + " 0 R"; };
    spec.catalog = "/Outlines " + ref(0) + " /Dests << /two [5 0 R /Fit] >> /Names << /Dests " + ref(8) + " >>";
    spec.extra = {
        "<< /Type /Outlines /First " + ref(1) + " /Last " + ref(7) + " /Count 5 >>",
        "<< /Title (Ch1) /Parent " + ref(0) + " /Next " + ref(2) + " /First " + ref(4) + " /Last " + ref(4) +
            " /Count 1 /Dest [7 0 R /XYZ 0 792 0] >>",
        "<< /Title <FEFF004E00E94E2D> /Parent " + ref(0) + " /Prev " + ref(1) + " /Next " + ref(3) + " /Dest /two >>",
        "<< /Title (Web) /Parent " + ref(0) + " /Prev " + ref(2) + " /Next " + ref(6) + " /First " + ref(5) +
            " /Last " + ref(5) + " /Count 1 /A << /S /URI /URI (http://example.com/) >> >>",
        "<< /Title (S1.1) /Parent " + ref(1) + " /Dest [7 0 R /Fit] >>",
        "<< /Title (Kid) /Parent " + ref(3) + " /Dest [3 0 R /Fit] /First " + ref(3) + " /Last " + ref(3) +
            " /Count 1 >>",
        "<< /Title (Tree1) /Parent " + ref(0) + " /Prev " + ref(3) + " /Next " + ref(7) +
            " /A << /S /GoTo /D (a.1) >> >>",
        "<< /Title (Tree3) /Parent " + ref(0) + " /Prev " + ref(6) + " /A << /S /GoTo /D (sec.3) >> >>",
        "<< /Kids [" + ref(9) + " " + ref(10) + "] >>",
        "<< /Limits [(a.1) (b)] /Names [(a.1) [3 0 R /Fit] (b) [5 0 R /Fit]] >>",
        "<< /Limits [(sec.2) (sec.3)] /Names [(sec.2) [5 0 R /Fit] (sec.3) << /D [7 0 R /Fit] >>] >>",
    };
    vmrLogCapture log;
    log.open(dir, "outline.log");
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    ASSERT_TRUE(doc);
    // Web has no page, so Kid stands at level 0 in its place, and Kid's /First, leading back to
    // Web, adds nothing. Of the second title's UTF-16 characters N, E9 and 4E2D, the last leaves
    // no trace. Tree1 finds a.1 in the first leaf (object 3, page 1), Tree3 finds sec.3 in the
    // second, where the destination sits in a dictionary under /D (object 7, page 3).
    EXPECT_EQ("Ch1>3:0[S1.1>3:1] N\xE9>2:0 Kid>1:0 Tree1>1:0 Tree3>3:0",
              tree(zorGlobalDSPool::getSingleton()->getGlobalRes()->getMetainfoTagList()));
    // The URI item is the one action without a place in the output.
    EXPECT_EQ(1u, parser.getUnsupportedObjectCount());
    const std::string text = log.written();
    EXPECT_NE(std::string::npos,
              text.find("\noln> Warning! Unsupported action specified on document outline. T=Web, A=URI Load, "
                        "URI=http://example.com/"))
        << text;
    // Left and Top are the first two numbers of Ch1's /XYZ 0 792 0.
    EXPECT_NE(std::string::npos, text.find("\noln> T=Ch1, A=PageGoto, D=3, FitXYZ,  Left=0.00, Top=792.00"));
}

// Link annotations and the open action are counted and, with INWARN,
// logged with their actions.
TEST_F(PDFOutlinesTest, AnnotationsAndOpenActionAreUnsupported)
{
    vmrPdfSpec spec;
    const int extra = vmrPdfFirstExtra(1);
    spec.catalog = "/OpenAction " + std::to_string(extra) + " 0 R";
    spec.page = "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://a.example/) >> "
                ">> << /Type /Annot /Subtype /Text /Rect [20 20 30 30] /Contents (note) >>]";
    spec.extra = {"<< /S /URI /URI (http://example.com/) >>"};
    vmrLogCapture log;
    log.open(dir, "annots.log");
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    ASSERT_TRUE(doc);
    // One for the open action and one for each of the two annotations.
    EXPECT_EQ(3u, parser.getUnsupportedObjectCount());
    const std::string text = log.written();
    EXPECT_NE(std::string::npos,
              text.find("Warning! Unsupported object specified on document open. T=OpenAction, A=URI Load, "
                        "URI=http://example.com/\n"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("Warning! Unsupported object. T=Annot, ST=Link, A=URI Load, URI=http://a.example/\n"));
    // The note has no action, so its line ends after the subtype; the line end in the searched
    // text pins that.
    EXPECT_NE(std::string::npos, text.find("Warning! Unsupported object. T=Annot, ST=Text\n"));
}

// Without an information dictionary the document still carries what the
// PDF itself says: version, pages, structure.
TEST_F(PDFOutlinesTest, PropertiesWithoutInformationDictionary)
{
    vmrPdfSpec spec;
    spec.catalog = "/StructTreeRoot << /Type /StructTreeRoot >>";
    vmrLogCapture log;
    log.open(dir, "props.log");
    zorPDFDocumentParser parser;
    std::unique_ptr<zorDocument> doc = parse(spec, parser);
    ASSERT_TRUE(doc);
    EXPECT_STREQ("1.4", doc->getProperty("DocumentVersion"));
    EXPECT_STREQ("1", doc->getProperty("PageCount"));
    EXPECT_STREQ("yes", doc->getProperty("Tagged"));
    // A property the PDF does not give is null, not an empty string.
    EXPECT_EQ(nullptr, doc->getProperty("Title"));
    const std::string text = log.written();
    // Position 0 means that the heading is the first thing logged.
    EXPECT_EQ(0u, text.find("\nPDF document properties\n")) << text;
    // Names are right-aligned in 20 columns: 14 blanks before Tagged, 11 before PageCount.
    EXPECT_NE(std::string::npos, text.find("              Tagged : yes\n"));
    EXPECT_NE(std::string::npos, text.find("           PageCount : 1\n"));
}

// The action texts stay within their buffer, whatever the PDF holds.
TEST(PDFActionText, DescriptionsAreBounded)
{
    const std::string uri(2000, 'u');
    char text[zorPDFDocumentParser::ACTION_TEXT_SIZE];
    // The values added are direct objects, so no XRef is needed to resolve them.
    Object dict = Object(new Dict(static_cast<XRef*>(nullptr)));
    dict.dictAdd("S", Object(objName, "URI"));
    dict.dictAdd("URI", Object(new GooString(uri)));
    std::unique_ptr<LinkAction> action = LinkAction::parseAction(&dict);
    ASSERT_TRUE(action);
    zorPDFDocumentParser::buildActionLogInfo(nullptr, action.get(), text, sizeof text);
    // Of the 2000 characters 255 remain. With the 16 before them that makes 271, so the buffer
    // needs at least 272 bytes with the terminator.
    EXPECT_EQ("A=URI Load, URI=" + std::string(255, 'u'), std::string(text));
    char small[8];
    zorPDFDocumentParser::buildActionLogInfo(nullptr, action.get(), small, sizeof small);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_EQ("A=URI L", std::string(small));
}

// FOP's bookmark tree arrives as tags on the pages qpdf reports (page 3).
TEST_F(PDFOutlinesTest, FopBookmarks)
{
    // This input is a file, so parse(), which sets up a buffer, is not used and its two ini
    // settings are repeated here.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    ini->setImmediatePageWrite(false);
    zorPDFDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    const std::string name = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-bookmarks.pdf";
    parser.setFileName(name.c_str());
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    ASSERT_TRUE(doc);
    EXPECT_EQ("Ch1>3:0[S1.1>3:1]", tree(zorGlobalDSPool::getSingleton()->getGlobalRes()->getMetainfoTagList()));
    EXPECT_EQ(0u, parser.getUnsupportedObjectCount());
}
