/*
 * Owns the names and table records that describe a TrueType font and frees them with the object.
 * The table setters hand the member and the new record to zorUtils::takeOver, so a record must
 * come from new and must not be given to a second representation.
 */
#include "zorTTFRepresentation.h"

#include "zorUtils.h"

zorTTFRepresentation::~zorTTFRepresentation()
{
    // The names are arrays and need delete[], the records are single objects and need delete.
    // longMetricsTable must therefore be one record, not a block of them.
    delete[] psFontName;
    delete[] winFontName;
    delete headTable;
    delete hheaTable;
    delete maxpTable;
    delete vheaTable;
    delete vorgTable;
    delete longMetricsTable;
    delete os2Table;
    delete postTable;
}

void zorTTFRepresentation::setPSFontName(const char* name)
{
    psFontName = zorUtils::copyText(psFontName, name);
}

void zorTTFRepresentation::setWinFontName(const char* name)
{
    winFontName = zorUtils::copyText(winFontName, name);
}

void zorTTFRepresentation::setHeadTable(tt_head_table* t) { zorUtils::takeOver(headTable, t); }
void zorTTFRepresentation::setHheaTable(tt_hhea_table* t) { zorUtils::takeOver(hheaTable, t); }
void zorTTFRepresentation::setMaxpTable(tt_maxp_table* t) { zorUtils::takeOver(maxpTable, t); }
void zorTTFRepresentation::setVheaTable(tt_vhea_table* t) { zorUtils::takeOver(vheaTable, t); }
void zorTTFRepresentation::setVorgTable(tt_VORG_table* t) { zorUtils::takeOver(vorgTable, t); }
void zorTTFRepresentation::setLongMetricsTable(tt_longMetrics* t) { zorUtils::takeOver(longMetricsTable, t); }
void zorTTFRepresentation::setOS2Table(tt_os2__table* t) { zorUtils::takeOver(os2Table, t); }
void zorTTFRepresentation::setPostTable(tt_post_table* t) { zorUtils::takeOver(postTable, t); }
