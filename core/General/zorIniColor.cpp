// The AFP colour table of the option model, and the validation of the
// settings that runs once before a transformation.
#include "zorIni.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorImgUtils.h"
#include "zorLinkedList.h"
#include "zorPDFOutConfig.h"
#include "zorUtils.h"

namespace {
// The user-set bit of FileCreationMode: set when the INI file, a switch
// or a name/value pair sets it (a mode a caller's family implies, or the
// default, is no user's choice). The same bit as kFileCreationModeSet in
// zorIniAttributes.cpp.
const unsigned kModeChosenByUser = 2048;

struct StandardColor {
    const char* name;
    unsigned char red, green, blue;
    int slot;
};

// AFP's named colours. Slots 1 to 16 hold the standard OCA colour values 1 to
// 16, slot 0 the default colour and slot 17 the colour of the medium.
const StandardColor kStandardColors[] = {
    {"Blue", 0, 0, 255, 1},
    {"Red", 255, 0, 0, 2},
    {"Magenta", 255, 0, 255, 3},
    {"Green", 0, 255, 0, 4},
    {"Cyan", 0, 255, 255, 5},
    {"Yellow", 255, 255, 0, 6},
    {"White", 255, 255, 255, 7},
    {"Black", 0, 0, 0, 8},
    {"DarkBlue", 0, 0, 170, 9},
    {"Orange", 255, 128, 0, 10},
    {"Purple", 170, 0, 170, 11},
    {"DarkGreen", 0, 146, 0, 12},
    {"DarkCyan", 0, 146, 170, 13},
    {"Mustard", 196, 160, 32, 14},
    {"Gray", 131, 131, 131, 15},
    {"Brown", 144, 48, 0, 16},
    {"Medium", 255, 255, 255, 17},
    {"Default", 0, 0, 0, 0},
};
const int kTableSlots = 18;
const unsigned char kMinShading = 20;
const unsigned char kMaxShading = 235;

// A numeric text as its low 8 bits; anything else 0.
unsigned char colorByte(const char* text)
{
    if (text == nullptr || !zorUtils::isInt(text))
        return 0;
    return static_cast<unsigned char>(atoi(text) & 0xFF);
}

} // namespace

void zorIni::addAFPColor(const char* name, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char minimum, unsigned char maximum)
{
    if (name == nullptr)
        return;
    zorColor* color = getAFPColor(name);
    if (color == nullptr) {
        if (!afpColorList)
            afpColorList.reset(new zorLinkedList<zorColor>(true));
        color = new (std::nothrow) zorColor();
        if (color == nullptr)
            throw "Unable to allocate color table entry";
        color->setName(name);
        afpColorList->add(color);
    }
    color->setColorSpace(zorColor::SPACE_RGB);
    color->setRGB(red, green, blue);
    color->setMinShadingValue(minimum != 0 ? minimum : kMinShading);
    color->setMaxShadingValue(maximum != 0 ? maximum : kMaxShading);
}

void zorIni::addAFPColor(const char* name, const char* red, const char* green, const char* blue,
                         const char* minimum, const char* maximum)
{
    if (name == nullptr)
        return;
    addAFPColor(name, colorByte(red), colorByte(green), colorByte(blue), colorByte(minimum),
                colorByte(maximum));
}

zorColor* zorIni::getAFPColor(const char* name) const
{
    if (name == nullptr || !afpColorList)
        return nullptr;
    // Names that differ in their first letter are passed over without a
    // whole comparison.
    const int first = std::tolower(static_cast<unsigned char>(name[0]));
    for (zorNode<zorColor>* node = afpColorList->getFirst(); node != nullptr; node = afpColorList->getNext(node)) {
        zorColor* color = node->getInfo();
        const char* own = color != nullptr ? color->getName() : nullptr;
        if (own != nullptr && std::tolower(static_cast<unsigned char>(own[0])) == first && strcasecmp(own, name) == 0)
            return color;
    }
    return nullptr;
}

void zorIni::setAFPColorList(zorLinkedList<zorColor>* list)
{
    if (list == afpColorList.get())
        return;
    // The table points into the old list: it must not outlive it.
    afpColorTable.reset();
    afpColorList.reset(list);
}

void zorIni::setAFPColorTable(zorColor** table)
{
    if (table == afpColorTable.get())
        return;
    afpColorTable.reset(table);
}

void zorIni::initAFPColorList()
{
    afpColorTable.reset();
    afpColorList.reset(new zorLinkedList<zorColor>(true));
    for (const StandardColor& c : kStandardColors)
        addAFPColor(c.name, c.red, c.green, c.blue, kMinShading, kMaxShading);
}

void zorIni::processAFPColors()
{
    if (!afpColorList || afpColorList->getCount() < kTableSlots)
        return;
    std::unique_ptr<zorColor*[]> table(new (std::nothrow) zorColor*[kTableSlots]);
    if (!table)
        throw "Unable to allocate AFP color table array";
    for (int i = 0; i < kTableSlots; ++i)
        table[i] = nullptr;
    for (zorNode<zorColor>* node = afpColorList->getFirst(); node != nullptr; node = afpColorList->getNext(node)) {
        zorColor* color = node->getInfo();
        if (color == nullptr)
            continue;
        color->setTolerance(colorTolerance);
        color->evaluateToleranceRange(colorTolerance);
        const char* name = color->getName();
        if (name == nullptr)
            continue;
        for (const StandardColor& c : kStandardColors) {
            if (strcasecmp(name, c.name) == 0) {
                table[c.slot] = color;
                break;
            }
        }
    }
    afpColorTable = std::move(table);
}

// -------------------------------------------------------------- validation

bool zorIni::validateSelf()
{
    const uint64_t output = getOutputFormat();

    // 1. Line data is always read document by document with the COLD writer.
    // Only a mode the user chose is warned about: the default is no choice.
    if (getInputFormat() == IN_LPD && getOPFileCreationMode() != FCM_DOC_COLD) {
        const char* mode = getOPFileCreationModeName(getOPFileCreationMode());
        if (!isQuiet() && !isDefault(kModeChosenByUser))
            fprintf(pSTDERR, "Warning! Invalid file creation mode (%s) for LPD, forcing DOC_COLD\n",
                    mode != nullptr ? mode : "");
        setOPFileCreationMode(FCM_DOC_COLD);
    }

    // The input script that no one named is the installation's: velmora.pm
    // beside the INI file (the program's own folder), never one of the
    // folder the run is started in.
    if (isDefault(1024)) {
        std::string script = iniFilePath != nullptr ? iniFilePath : "";
        if (!script.empty() && script.back() != '/')
            script += '/';
        script += "velmora.pm";
        scriptFilename = setMutator(scriptFilename, script.c_str(), 1);
        pathsUpdatedFlag |= 0x4000;
    }

    // 2. Single page output by output format.
    if (output == OUT_JPEG || output == OUT_GIF || output == OUT_PNG || output == OUT_PCX) {
        setSinglePageOutput(true);
    } else if (output == OUT_TIFF) {
        // TIFF holds one page or many: as the user chose.
    } else if (output == OUT_HTML) {
        if (isDefault(256)) {
            // The default writer ships beside the INI file (the program's
            // own folder), wherever the program is run from.
            std::string writer = iniFilePath != nullptr ? iniFilePath : "";
            if (!writer.empty() && writer.back() != '/')
                writer += '/';
            writer += "html.pm";
            setScriptWriter(writer.c_str());
            resetUserDefinedIniAttributeFlag(256);
        }
        // The output script writes its own files, one per document: none of
        // them can be standard output, and a run that said it wrote there
        // would leave it empty.
        if (isStdout() && !isMemoryOutputStream())
            throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED, zorException::SEVERITY_ERROR,
                                   true, "Standard output", "-so", "IOMode", "HTML");
    } else if (isSinglePageOutput()) {
        setSinglePageOutput(false);
        fprintf(pSTDERR, "Warning! Single page output is not allowed for requested output format. Option is ignored.\n");
    }

    // 3. Only AFP output can carry an inline resource group.
    if (output != OUT_AFP)
        setResourceGroup("0");

    // 4.
    processAFPColors();

    // 5. By file creation mode.
    switch (getOPFileCreationMode()) {
    case FCM_DOC:
    case FCM_PAGE:
    case FCM_DOC_MERGE:
        setUniqueFileName(true);
        break;
    case FCM_DOC_INDEX:
        setUniqueFileName(true);
        setImmediatePageWrite(false);
        break;
    case FCM_DOC_COLD:
        setUniqueFileName(true);
        setCOLDFormat(1u);
        setImmediatePageWrite(false);
        break;
    default:
        break;
    }

    // 6.
    if (isProductType(1) && getOPFileCreationMode() != FCM_DOC_COLD && isMemoryOutputStream()) {
        fprintf(pSTDERR, "Warning! Memory output stream is not allowed for file creation mode other than "
                         "\"doc_cold\". Option is ignored.\n");
        setMemoryOutputStream(false);
    }

    // 7. File names that do not overwrite each other, unless the user chose:
    // each output is named by its input and a number the run counts (the
    // document's in COLD runs), so the same input and options give the same
    // names on every run, and a run's names say which output is which.
    if (isUniqueFileName() && isDefault(8)) {
        setFilenamePattern("\"%s.%ld\",SPOOLNAME,DOCID");
        resetUserDefinedIniAttributeFlag(8);
    }
    // Page files are named by input, document and page: the same names on
    // every run, as the other outputs have.
    if (isSinglePageOutput() && isDefault(8)) {
        setFilenamePattern("\"%s.%ld.%ld\",SPOOLNAME,DOCID,PAGEID");
        resetUserDefinedIniAttributeFlag(8);
    }

    // 8. Document range.
    if (getStartDocumentID() != 0 || getEndDocumentID() != 0) {
        if (getStartDocumentID() < 0) {
            setStartDocumentID(0);
            fprintf(pSTDERR, "Warning! Start Document Id value is negative. Option is ignored.\n");
        }
        if (getEndDocumentID() < 0) {
            setEndDocumentID(0);
            fprintf(pSTDERR, "Warning! End Document Id value is negative. Option is ignored.\n");
        }
        if (getEndDocumentID() != 0 && getEndDocumentID() < getStartDocumentID()) {
            int start = getStartDocumentID();
            setStartDocumentID(getEndDocumentID());
            setEndDocumentID(start);
            fprintf(pSTDERR, "Warning! Start Document Id value is greater than End Document Id value. Start Document "
                             "Id and End Document Id values are swapped.\n");
        }
    }

    // 9. Sub-formats by output format.
    bool result = true;
    switch (output) {
    case OUT_JPEG:
        setFormatType(ZORIMG_ENC_JPEG);
        break;
    case 1024:  // BMP
        setFormatType(ZORIMG_ENC_BMP);
        break;
    case OUT_PCX:
        setFormatType(ZORIMG_ENC_PCX);
        break;
    case OUT_GIF:
        setFormatType(ZORIMG_ENC_GIF);
        break;
    case OUT_PNG:
        setFormatType(ZORIMG_ENC_PNG);
        if (!isCustomer("UseGD"))
            addPrivateKey("UseGD");
        break;
    case OUT_ASCII:
        if (isAsciiInfo())
            setImmediatePageWrite(false);
        if (!isCodedOutput()) {
            if (!isQuiet())
                fprintf(pSTDERR, "Warning! Non coded output is not valid for ASCII output. Ignoring option.\n");
            setCodedOutput(true);
        }
        break;
    case OUT_TIFF: {
        if (isPreviewOn()) {
            if (!isQuiet())
                fprintf(pSTDERR, "Warning! Preview is not supported for this platform. Setting it Off\n");
            setPreview(false);
        }
        int sub = getFormatType();
        if (sub == ZORIMG_ENC_UNCOMPRESSED || sub == ZORIMG_ENC_TIFF_JPEG || sub == ZORIMG_ENC_LZW ||
            sub == ZORIMG_ENC_PACKBITS) {
            // accepted
        } else if (sub == ZORIMG_ENC_HUFFMAN) {
            fprintf(pSTDERR, "Error! Unsupported Tiff sub format type: HUFFMAN. Aborting...\n");
            result = false;
        } else if (sub == ZORIMG_ENC_G3 || sub == ZORIMG_ENC_G4) {
            if (isColor()) {
                // Fax compressions hold black and white only. A colour run
                // that named none takes LZW, TIFF's lossless colour
                // compression; one that named a fax compression is refused
                // rather than written in black and white.
                if (!isDefault(128))
                    throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED,
                                           zorException::SEVERITY_ERROR, true, "Color", "-c", "Color",
                                           getFormatTypeName(sub));
                setFormatType(ZORIMG_ENC_LZW);
            }
        } else {
            fprintf(pSTDERR, "Error! Unknown Tiff sub format type (%d). Aborting...\n", sub);
            result = false;
        }
        break;
    }
    case OUT_AFP:
        if (!isDefault(128)) {
            int sub = getFormatType();
            if (sub == ZORIMG_ENC_BW) {
                if (isColor()) {
                    if (!isQuiet())
                        fprintf(pSTDERR, "Warning! Color is not supported for AFP BW output format. Ignoring color option.\n");
                    setColor(false);
                }
            } else if (!isQuiet()) {
                fprintf(pSTDERR, "Warning! Invalid AFP format type %s. Ignoring format type.\n",
                        getFormatTypeName(sub));
            }
        }
        break;
    default:
        break;
    }

    // 10. PDF/A (and PDF/UA level R) forbid encryption.
    if (output == OUT_PDFA || (output == OUT_PDFUA && getPDFUAConformanceLevel() == 'R')) {
        if (getPDFSecurityText() != nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED, zorException::SEVERITY_ERROR,
                                   true, "PDF Security", "-ps", "PDFSecurity", "PDF/A");
        // A file claims only a level it meets: PDF/A-1 has no level U, and
        // level A asks for the structure tree, marked content and language
        // that only tagged (PDF/UA) output writes.
        const char level = static_cast<char>(std::toupper(static_cast<unsigned char>(getPDFAConformanceLevel())));
        if (output == OUT_PDFA && level == 'U' && getPDFAIdentifier().part != 2 && getPDFAIdentifier().part != 3)
            throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED, zorException::SEVERITY_ERROR,
                                   true, "Conformance level U", "-PDFA:U", "PDFALevel", "PDF/A-1");
        if (output == OUT_PDFA && level == 'A')
            throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED, zorException::SEVERITY_ERROR,
                                   true, "Conformance level A", "-PDFA:A", "PDFALevel", "untagged PDF/A");
        loadPDFAExtSchemaDefinition();
    }

    // 11. Paper size names into pixel sizes.
    resolveOSMacro();
    evaluateOutputSizeFromOutputScaleMacro();
    validateScaleToSize();

    // 12. The [PDFOutput] settings of the PDF outputs.
    if (output == OUT_PDF || output == OUT_PDFA || output == OUT_PDFUA) {
        zorPDFOutConfig* config = getPDFOutConfig();
        config->setQuiet(isQuiet());
        if (result)
            result = config->validateSelf(getINIFilePath());
    }

    // 13.
    if (inputResolutions && inputResolutionsCount <= 0)
        parseInputResolutions();

    return result;
}
