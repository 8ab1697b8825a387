#ifndef VMRLINEDATA_H
#define VMRLINEDATA_H

// Line data made in the tests: a spool file type set in the option model,
// a parser of a kind over a memory input, and the pages it gives, each as
// the lines placed on it (the texts as translated).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorDataParser.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorIPSLPDPage.h"
#include "zorLinkedList.h"
#include "zorSpoolFileType.h"
#include "zorStream.h"
#include "zorTextObject.h"

class vmrLineDataTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    std::vector<unsigned char> input;

    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // The spool file type of the run; codePage "ASCII" or a code page file
    // name found in the test code pages.
    void spoolType(zorSpoolFileType::RecordFormat format, int length, const char* codePage, bool trc = false)
    {
        zorSpoolFileType* sft = new zorSpoolFileType();
        sft->setName("LD1");
        sft->setRecordFormat(format);
        sft->setRecordLength(length);
        sft->setCodePageFile(codePage);
        sft->setTRC(trc);
        ini()->setSpoolFileType(sft);
        ini()->setCodePagePath(VMR_TEST_DATA_DIR "/codepages/");
    }
    // The parser reads `bytes` from memory.
    void attach(zorDataParser& parser, const std::string& bytes)
    {
        input.assign(bytes.begin(), bytes.end());
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(input.data(), static_cast<long>(input.size()));
    }
    // Every document of the input, each as its pages of lines.
    using Pages = std::vector<std::vector<std::string>>;
    static Pages pagesOf(zorDocument* doc)
    {
        Pages pages;
        if (doc == nullptr || doc->getPageList() == nullptr)
            return pages;
        for (zorNode<zorPage>* n = doc->getPageList()->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            pages.emplace_back();
            zorIPSLPDPage* page = dynamic_cast<zorIPSLPDPage*>(n->getInfo());
            if (page == nullptr || page->getObjectList() == nullptr)
                continue;
            for (zorNode<zorGraphicObject>* o = page->getObjectList()->getFirst(); o != nullptr;
                 o = o->getNextNodePtr()) {
                zorTextObject* text = dynamic_cast<zorTextObject*>(o->getInfo());
                pages.back().push_back(text != nullptr && text->getText() != nullptr
                                           ? reinterpret_cast<const char*>(text->getText())
                                           : "");
            }
        }
        return pages;
    }
    // All documents: parseFirst, then parseNext until null.
    std::vector<Pages> run(zorDataParser& parser)
    {
        std::vector<Pages> docs;
        for (zorDocument* doc = parser.parseFirst(nullptr); doc != nullptr; doc = parser.parseNext(nullptr)) {
            docs.push_back(pagesOf(doc));
            delete doc;
        }
        return docs;
    }
    static std::vector<size_t> sizes(const Pages& pages)
    {
        std::vector<size_t> n;
        for (const auto& p : pages)
            n.push_back(p.size());
        return n;
    }
};

#endif
