// zorTTFParser: reads a TrueType or OpenType font file, or a font carried in
// a stream (such as an AFP object container), into a zorTTFRepresentation:
// the PostScript and Windows names, the style flags, the OS/2, head and post
// records and, with the parse-width flag, the hhea, maxp and vhea records and
// the widths of codes 0 to 255 as Windows ANSI (WinAnsiEncoding) shows them,
// in thousandths of an em.
//
// Every failure is E120 ("Error while parsing True Type font file %s.
// Reason: %s."); a damaged file never reads outside itself or a table.
#ifndef ZORTTFPARSER_H
#define ZORTTFPARSER_H

#include <cstdint>

#include "zorFontParser.h"
#include "zorFontUtils.h"
#include "zorTTFRepresentation.h"

class zorTTFParser : public zorFontParser {
public:
    zorTTFParser();
    ~zorTTFParser() override;

    void* open() override { return nullptr; }
    int getType() override { return 38; }

    // Reads the named file; null for a null path. The shared stream is the
    // one before when it returns or throws.
    zorTTFRepresentation* parse(char* path) override;
    // Reads from an open stream, which becomes the shared stream; null for
    // a null stream.
    zorTTFRepresentation* parse(zorIOStream* stream) override;
    // Reads from the shared stream; throws on failure.
    zorTTFRepresentation* parse();

    // The TrueType probe: stores 5 (TrueType) or 8 (not recognised) and
    // returns 0, or the system's error number, or -1 when the file ends
    // within its first 8 bytes.
    static int getFontType(char* path, ZOR_FONT_TYPE* type);

    void initialize();
    void clear();

    tt_os2__table* readOS2Table();
    tt_head_table* readHeadTable();
    tt_maxp_table* readMaxpTable();
    tt_hhea_table* readHheaTable();
    // Null when the font has no "vmtx" table.
    tt_vhea_table* readVheaTable();
    tt_post_table* readPostTable();
    // Null when the font has no "VORG" table.
    tt_VORG_table* readVORGTable();
    void readTableDirectory();
    // The glyph names of a version 2.0 post table, from the stream's
    // position; 0, or -1 for a name index beyond the names stored.
    int readV2PostNames(tt_post_table* post);
    // The name of the first record of the ids (languageId 0xFFFF: any
    // language) as single-byte text; its length, or 0 when none matched.
    int getValueFromNameTable(char* buffer, unsigned short size, unsigned short platformId,
                              unsigned short encodingId, unsigned short languageId, unsigned short nameId);
    int getFontName(char* buffer, unsigned short size, int nameId);
    void readBuiltinEncoding();
    static void convertTag(char* buffer, unsigned long tag);

    sfnt_table_directory* getDirectory() const { return directory; }

private:
    zorIOStream* in() const;
    // The parser's name, or fallback.
    const char* nameOr(const char* fallback) const;
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints on standard error unless quiet, and logs with bit 2.
    void report(const char* text);

    sfnt_table_directory* directory;
    zorTTFRepresentation* representation;
};

#endif
