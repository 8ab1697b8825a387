// The in-memory chain and the RDF description of a document's index
// attributes.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorMemoryIndexImplementors.h"
#include "zorPage.h"

// Checks two writers that turn a document's index attributes into in-memory results: a linked
// chain of name/value records and an RDF description in UTF-8. The fixture builds a document whose
// attributes come from the global index and from its pages. Each test passes a document to
// addIndexes, calls writeIndex, and then reads the finished result. The global index is shared
// state, so entries put there reach the writers without being attached to the document object.
class zorMemoryIndexImplementorsTest : public vmrRegistryTest
{
protected:
    void TearDown() override
    {
        delete doc;
        vmrRegistryTest::TearDown();
    }
    // A document-level entry (D=1), then page 1 with ACCOUNT=17 and page 2
    // with the given attribute.
    zorDocument* document(const char* name2, const char* value2)
    {
        doc = new zorDocument("doc", 1);
        zorPagePageGroupIndex* own = new zorPagePageGroupIndex("doc", OBJECT_PAGE_GROUP);
        own->addAttribute("D", "1");
        // The entry is looked up through the global index rather than held by the document, so it
        // is handed over here and not deleted by the fixture.
        zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->addDocIndex(own);
        for (unsigned k = 1; k <= 2; ++k) {
            zorPage* page = new zorPage();
            page->setName(("P" + std::to_string(k)).c_str());
            // Positions given to addPage start at 1, while getPage below counts from 0: page P2 is
            // added as 2 and read back as 1.
            doc->addPage(page, k);
        }
        doc->getPage(0)->addIndex("ACCOUNT", "17");
        // Either argument may be null, which is how the tests produce an attribute lacking a name
        // or a value.
        doc->getPage(1)->addIndex(zorAttributeElement::named(name2, value2));
        return doc;
    }
    // Tests that build their own document must store it here too, since TearDown is what deletes
    // it.
    zorDocument* doc = nullptr;
};

TEST_F(zorMemoryIndexImplementorsTest, ChainKeepsEntryOrderAndBoundedFields)
{
    // 300 characters exceed the record's value field: 255 are kept, and index 255 holds the
    // terminator.
    const std::string longValue(300, 'v');
    zorCListIndexImplementor writer;
    writer.addIndexes(document(nullptr, longValue.c_str()));
    writer.writeIndex("ignored");
    std::unique_ptr<zorDocumentIndex> result(writer.getIndex());
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(zorDocumentIndex::TYPE_CLIST, result->getType());
    _zorIndexList* chain = static_cast<zorCListIndex*>(result.get())->getIndexList();
    // Document-level entry first, then the pages in order. The null name of the last attribute
    // reads back as an empty string.
    struct {
        std::string name, value;
    } expected[] = {{"D", "1"}, {"ACCOUNT", "17"}, {"", std::string(255, 'v')}};
    _zorIndexList* r = chain;
    for (const auto& e : expected) {
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(e.name, r->name);
        EXPECT_EQ(e.value, r->value);
        EXPECT_EQ('\0', r->value[255]);
        r = r->next;
    }
    EXPECT_EQ(nullptr, r);
    // The chain is released by its own call, separately from the result object that handed it out.
    zorCListIndex::releaseIndexList(chain);

    // Entries without attributes: a result with an empty chain.
    zorCListIndexImplementor bare;
    zorPagePageGroupIndex empty("E", OBJECT_PAGE);
    zorLinkedList<zorPagePageGroupIndex>* list = new zorLinkedList<zorPagePageGroupIndex>(false);
    list->add(&empty);
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(list);
    zorDocument other("other", 1);
    bare.addIndexes(&other);
    bare.writeIndex(nullptr);
    std::unique_ptr<zorDocumentIndex> none(bare.getIndex());
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(nullptr, static_cast<zorCListIndex*>(none.get())->getIndexList());
    // The list points at a stack object, so it is detached from the global index before that
    // object goes out of scope.
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(nullptr);
}

TEST_F(zorMemoryIndexImplementorsTest, RdfDescriptionOfTheAttributes)
{
    // Built by hand instead of through document(), so no document-level D entry appears and the
    // expected text has exactly one list item.
    zorDocument* d = new zorDocument("doc", 1);
    doc = d;
    zorPage* page = new zorPage();
    page->setName("P1");
    d->addPage(page, 1);
    page->addIndex("ACCOUNT", "17");
    zorRDFDescriptionIndexImplementor writer;
    writer.addIndexes(d);
    writer.writeIndex(nullptr);
    std::unique_ptr<zorDocumentIndex> result(writer.getIndex());
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(zorDocumentIndex::TYPE_RDF_DESCRIPTION, result->getType());
    zorRDFDescriptionIndex* rdf = static_cast<zorRDFDescriptionIndex*>(result.get());
    EXPECT_EQ(std::string("  <rdf:Description rdf:about=\"\" xmlns:vmr=\"") +
                  zorRDFDescriptionIndexImplementor::NAMESPACE_URI + "\">\n"
                  "    <vmr:IndexList>\n"
                  "      <rdf:Seq>\n"
                  "        <rdf:li rdf:parseType=\"Resource\">\n"
                  "          <vmr:Name>ACCOUNT</vmr:Name>\n"
                  "          <vmr:Value>17</vmr:Value>\n"
                  "        </rdf:li>\n"
                  "      </rdf:Seq>\n"
                  "    </vmr:IndexList>\n"
                  "  </rdf:Description>\n",
              std::string(reinterpret_cast<const char*>(rdf->getData()), static_cast<size_t>(rdf->getDataLength())));

    // No entries: no data.
    zorRDFDescriptionIndexImplementor empty;
    // addIndexes is deliberately not called; getIndex must still give an object, with length 0.
    empty.writeIndex(nullptr);
    std::unique_ptr<zorDocumentIndex> nothing(empty.getIndex());
    EXPECT_EQ(0, static_cast<zorRDFDescriptionIndex*>(nothing.get())->getDataLength());
}

// Names and values are ISO-8859-1, written as UTF-8 and escaped; an absent
// one is an empty element; document-level attributes come first. The text
// parses as XML inside an rdf:RDF wrapper.
TEST_F(zorMemoryIndexImplementorsTest, RdfTextsConvertedEscapedAndOrdered)
{
    zorRDFDescriptionIndexImplementor writer;
    // The byte E9 becomes the two bytes C3 A9 and the less-than sign becomes an entity, while the
    // null value leaves an empty element.
    writer.addIndexes(document("K\xE9<", nullptr));
    writer.writeIndex(nullptr);
    std::string text(reinterpret_cast<const char*>(writer.getData()), static_cast<size_t>(writer.getDataLength()));
    EXPECT_NE(std::string::npos, text.find("<vmr:Name>D</vmr:Name>"));
    EXPECT_LT(text.find("<vmr:Name>D</vmr:Name>"), text.find("<vmr:Name>ACCOUNT</vmr:Name>"));
    EXPECT_NE(std::string::npos, text.find("<vmr:Name>K\xC3\xA9&lt;</vmr:Name>\n          <vmr:Value></vmr:Value>"));
    // The description uses the rdf prefix without declaring it, so the wrapper supplies the
    // binding.
    std::string wrapped = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" + text + "</rdf:RDF>";
    xmlDocPtr parsed = xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), "rdf.xml", "UTF-8", XML_PARSE_NONET);
    EXPECT_NE(nullptr, parsed);
    // xmlFreeDoc accepts null, so a failed parse is reported by the expectation above without
    // crashing here.
    xmlFreeDoc(parsed);
}
