// The TIFF-to-PDF family: every page of a list of TIFF files into one PDF
// document held in memory. Unlike the other families it reads the INI file
// in every run, and it fixes input, output and file creation mode itself.

#include "velmora.h"
#include "velmoraFrame.h"

#include <cstdlib>
#include <cstdio>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{

bool bIsTIFF2PDFInitialized = false;
vmrFamily tiff2pdfFamily()
{
    vmrFamily family = {&bIsTIFF2PDFInitialized, nullptr};
    family.loadsIni = false;
    return family;
}
const vmrFamily kTIFF2PDFFamily = tiff2pdfFamily();

const vmrRunLines kTIFF2PDFRunLines = {"\n\nTIFF2PDF started at : %s\n", "\n\nTIFF2PDF finished at : %s\n", nullptr};

} // namespace

extern "C" int initTIFF2PDF(void)
{
    return initFamily(kTIFF2PDFFamily);
}

extern "C" int cleanTIFF2PDF(void)
{
    return cleanFamily(kTIFF2PDFFamily);
}

extern "C" int tiff2pdf(_vmr_TiffFileElement* list, char** output, long* outputLength)
{
    if (int rc = startFamily(kTIFF2PDFFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    return guardRun(handling, [&] {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pmIni = pool->getIni();
        pmIni->setTIFF2PDF(true);
        pmIni->setProductType(2);
        // Read in every run: the settings below override the file.
        if (int rc = loadIni(); rc < 0)
            return rc;
        pmIni->setInputFormat(static_cast<uint64_t>(zorIni::IN_TIFF));
        pmIni->setOutputFormat(static_cast<uint64_t>(zorIni::OUT_PDF));
        pmIni->setMemoryOutputStream(true);
        pmIni->setOPFileCreationMode(zorIni::FCM_DOC_MERGE);
        bool settingsOk = pmIni->validateSelf();
        vmrRunClock clock = beginKernelRun(settingsOk, [&] {
            if (list == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::NULL_DOC_LIST, zorException::SEVERITY_ERROR,
                                       true);
        });
        for (_vmr_TiffFileElement* element = list; element != nullptr; element = element->next) {
            // The record holds at most 255 characters and their end.
            char name[sizeof element->fileName];
            std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1), element->fileName);
            pmIni->addInputFilename(name);
        }
        initialize();
        pmVelmora->initialize();
        int unsupported = vmrf_processFiles();
        vmrTakenBuffer taken;
        int status = endKernelRun(unsupported, true, clock, kTIFF2PDFRunLines, [&] { taken.takeFrom(pmVelmora); });
        // The caller's parameters change only on success.
        if (output != nullptr)
            *output = reinterpret_cast<char*>(taken.data);
        else
            free(taken.data);
        if (outputLength != nullptr)
            *outputLength = taken.length;
        taken.data = nullptr;
        return status;
    });
}
