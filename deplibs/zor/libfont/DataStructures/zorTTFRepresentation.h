// zorTTFRepresentation: a TrueType or OpenType font file as the TrueType
// parser reads it: the font representation (names, style flags, the widths
// of codes 0 to 255 in its used-character width array) plus the font's
// global tables as plain records, from which the PDF output fills a font
// descriptor. The PostScript name becomes the base font name.
#ifndef ZORTTFREPRESENTATION_H
#define ZORTTFREPRESENTATION_H

#include "zorFontRepresentation.h"
#include "zorTTFTables.h"

class zorTTFRepresentation : public zorFontRepresentation {
public:
    zorTTFRepresentation() = default;
    ~zorTTFRepresentation() override;

    // OpenType files read by the TrueType parser are TrueType too.
    ZOR_REP_TYPE getType() override { return ZOR_REP_TRUETYPE; }

    // Copies (null clears).
    void setPSFontName(const char* name);
    char* getPSFontName() const { return psFontName; }
    void setWinFontName(const char* name);
    char* getWinFontName() const { return winFontName; }

    // Each setter deletes the record held before and owns the new one (null
    // allowed); getters keep ownership.
    void setHeadTable(tt_head_table* t);
    tt_head_table* getHeadTable() const { return headTable; }
    void setHheaTable(tt_hhea_table* t);
    tt_hhea_table* getHheaTable() const { return hheaTable; }
    void setMaxpTable(tt_maxp_table* t);
    tt_maxp_table* getMaxpTable() const { return maxpTable; }
    void setVheaTable(tt_vhea_table* t);
    tt_vhea_table* getVheaTable() const { return vheaTable; }
    void setVorgTable(tt_VORG_table* t);
    tt_VORG_table* getVorgTable() const { return vorgTable; }
    void setLongMetricsTable(tt_longMetrics* t);
    tt_longMetrics* getLongMetricsTable() const { return longMetricsTable; }
    void setOS2Table(tt_os2__table* t);
    tt_os2__table* getOS2Table() const { return os2Table; }
    void setPostTable(tt_post_table* t);
    tt_post_table* getPostTable() const { return postTable; }

private:
    char* psFontName = nullptr;
    char* winFontName = nullptr;
    tt_head_table* headTable = nullptr;
    tt_hhea_table* hheaTable = nullptr;
    tt_maxp_table* maxpTable = nullptr;
    tt_vhea_table* vheaTable = nullptr;
    tt_VORG_table* vorgTable = nullptr;
    tt_longMetrics* longMetricsTable = nullptr;
    tt_os2__table* os2Table = nullptr;
    tt_post_table* postTable = nullptr;
};

#endif
