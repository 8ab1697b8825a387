// zorType1PFMRepresentation: the printer font metrics of a Type 1 font: its
// PostScript name, the name of the PFB file holding its program (set by the
// PDF output), the stem width for a PDF font descriptor, and the records of
// its PFM file. The used range and width array of the base class hold the
// file's width table.
#ifndef ZORTYPE1PFMREPRESENTATION_H
#define ZORTYPE1PFMREPRESENTATION_H

#include "zorFontRepresentation.h"
#include "zorType1PFMRecords.h"

class zorType1PFMRepresentation : public zorFontRepresentation {
public:
    zorType1PFMRepresentation();
    ~zorType1PFMRepresentation() override;

    ZOR_REP_TYPE getType() override { return ZOR_REP_PFM; }

    // Copies; null clears.
    void setPSFontName(const char* text);
    char* getPSFontName() const { return psFontName; }
    void setPFBFilename(const char* text);
    char* getPFBFilename() const { return pfbFilename; }
    void setStemV(int v) { stemV = v; }
    int getStemV() const { return stemV; }

    // Each setter deletes the record held and takes over the given one.
    void setPFMHeader(ZOR_FONT_PFM_Header* h);
    ZOR_FONT_PFM_Header* getPFMHeader() const { return header; }
    void setPFMExtTextMetrics(ZOR_FONT_PFM_ExtTextMetrics* e);
    ZOR_FONT_PFM_ExtTextMetrics* getPFMExtTextMetrics() const { return extTextMetrics; }
    void setPFMPSInfo(tagZOR_FONT_PFM_PSInfo* p);
    tagZOR_FONT_PFM_PSInfo* getPFMPSInfo() const { return psInfo; }

    // Writes the header, the extended text metrics, the three texts (each
    // with its zero) and the width table: 0, or -1 without path or with a
    // part missing (a file already made stays empty). A file that cannot be
    // made is E098, a short write E075.
    int writeToFile(const char* path) override;

private:
    char* psFontName;
    char* pfbFilename;
    int stemV;
    ZOR_FONT_PFM_Header* header;
    ZOR_FONT_PFM_ExtTextMetrics* extTextMetrics;
    tagZOR_FONT_PFM_PSInfo* psInfo;
};

#endif
