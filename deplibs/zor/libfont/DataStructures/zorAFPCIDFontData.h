// The data of a double-byte CID-keyed AFP font: the objects of its font
// pattern data (CID font data, CMaps, the rearranged-font text, component
// Type 1 fonts as PFB data, AFM metrics, other data) and, once the
// rearranged-font text is read, tables that map every two-byte code to a
// component font and a single-byte code.
#ifndef ZORAFPCIDFONTDATA_H
#define ZORAFPCIDFONTDATA_H

#include <cstdint>
#include <vector>

class zorLogStream;

enum CID_FONT_ENTITY_TYPE
{
    CID_FONT_ENTITY_NONE = 0,
    CID_FONT_ENTITY_CID = 1,
    CID_FONT_ENTITY_CMAP = 2,
    CID_FONT_ENTITY_RAF = 3, // the rearranged-font text
    CID_FONT_ENTITY_PFB = 4, // a component Type 1 font
    CID_FONT_ENTITY_AFM = 5,
    CID_FONT_ENTITY_DATA = 6
};

// One object of the font; owns name and data (new[]).
struct _cid_font_entity
{
    _cid_font_entity(CID_FONT_ENTITY_TYPE type, char* name, unsigned char* data, uint64_t length);
    ~_cid_font_entity();
    _cid_font_entity(const _cid_font_entity&) = delete;
    _cid_font_entity& operator=(const _cid_font_entity&) = delete;

    CID_FONT_ENTITY_TYPE type;
    char* name;
    unsigned char* data;
    uint64_t length;
    _cid_font_entity* next;
    int32_t id; // 1-based position in the list
};

struct _cid_font_entity_list
{
    _cid_font_entity_list() : head(nullptr), tail(nullptr), count(0) {}
    ~_cid_font_entity_list();
    _cid_font_entity_list(const _cid_font_entity_list&) = delete;
    _cid_font_entity_list& operator=(const _cid_font_entity_list&) = delete;

    // Appends an entity that takes over name and data: 0; -1 without type,
    // name, data or length (the caller keeps its buffers).
    int addCIDFontEntity(CID_FONT_ENTITY_TYPE type, char* name, unsigned char* data, uint64_t length);
    _cid_font_entity* getEntity(CID_FONT_ENTITY_TYPE type) const;
    _cid_font_entity* getRearrangedFontEntity() const { return getEntity(CID_FONT_ENTITY_RAF); }
    // The first component font of that name, ignoring case.
    _cid_font_entity* getPFBDataEntity(const char* name) const;

    _cid_font_entity* head;
    _cid_font_entity* tail;
    int32_t count;
};

// One range line as added.
struct _cid_raf_range
{
    uint16_t start;
    uint16_t end;
    uint8_t sbStart;
};

// One "beginbfrange" block: the ranges of one component font.
struct _cid_raf_bfrange
{
    _cid_raf_bfrange(_cid_font_entity* entity, int32_t capacity);
    ~_cid_raf_bfrange();
    _cid_raf_bfrange(const _cid_raf_bfrange&) = delete;
    _cid_raf_bfrange& operator=(const _cid_raf_bfrange&) = delete;

    // 0; -1 when the block is full; -3 for a start above its end.
    int addRange(uint16_t start, uint16_t end, uint8_t sbStart);
    // The two-byte code behind a single-byte code of this component font.
    uint16_t getDoubleByteCodePoint(uint8_t sb) const { return dbCode[sb]; }

    _cid_font_entity* entity; // borrowed: the component font, or null
    // Grown as ranges come: the declared count is only a limit, so a text
    // declaring many ranges and bringing few costs what it brings.
    std::vector<_cid_raf_range*> ranges;
    int32_t capacity;
    int32_t count;
    uint16_t dbCode[256];
    uint8_t sbMin;
    uint8_t sbMax;
    uint16_t dbMin;
    uint16_t dbMax;
};

// The code tables of the whole font.
struct _cid_rearranged_font
{
    _cid_rearranged_font(const char* name, uint16_t capacity);
    ~_cid_rearranged_font();
    _cid_rearranged_font(const _cid_rearranged_font&) = delete;
    _cid_rearranged_font& operator=(const _cid_rearranged_font&) = delete;

    // Index of a new collection for the component font, or 0xFFFF when every
    // component font has one.
    uint16_t addBFRange(_cid_font_entity* entity, int32_t declared);
    // 0; -1 for an index above the capacity, -2 without a collection there,
    // -3 for more than 256 codes or a start above its end; or the
    // collection's refusal.
    int addRange(uint16_t index, uint16_t start, uint16_t end, uint8_t sbStart);

    char* name;
    _cid_raf_bfrange** bfRanges; // 1..capacity; entry 0 stays empty
    uint16_t capacity;
    uint16_t nextIndex;
    uint8_t sbCode[65536];
    uint16_t rangeIndex[65536]; // 0: no collection
};

// The result of mapping a two-byte code.
struct _dbcp2sbcp
{
    void reset()
    {
        dbCode = 0;
        sbCode = 0;
        rangeIndex = 0;
        entity = nullptr;
    }
    uint16_t dbCode;
    uint8_t sbCode;
    int32_t rangeIndex;
    _cid_font_entity* entity;
};

class zorFontData {
public:
    zorFontData() : logStream(nullptr) {}
    virtual ~zorFontData() {}
    void setLogStream(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStream() const { return logStream; }

protected:
    zorLogStream* logStream;
};

class zorAFPCIDFontData : public zorFontData {
public:
    zorAFPCIDFontData();
    ~zorAFPCIDFontData() override;
    zorAFPCIDFontData(const zorAFPCIDFontData&) = delete;
    zorAFPCIDFontData& operator=(const zorAFPCIDFontData&) = delete;

    // -1 when type, name, data and length are all empty; else the list's
    // answer (the list takes over name and data on 0).
    int addCIDFontEntity(CID_FONT_ENTITY_TYPE type, char* name, unsigned char* data, uint64_t length);
    _cid_font_entity_list* getEntityList() const { return entityList; }

    // Reads the rearranged-font text into the code tables: 0; -1 without
    // entities, -2 without a rearranged-font text, -3 when it is empty.
    // A text that does not follow the expected shape builds what it can.
    int processRearrangedFont();

    // The record of the two-byte code, overwritten by the next call; null
    // before the tables are built.
    _dbcp2sbcp* mapCodePoint(uint16_t code);
    _dbcp2sbcp* mapCodePoint(uint8_t hi, uint8_t lo);
    // The collection at index (0..capacity), or null.
    _cid_raf_bfrange* getFontRangeCollection(int index) const;
    _cid_rearranged_font* getRearrangedFont() const { return rearrangedFont; }

private:
    void parseRearrangedFont(const unsigned char* text, uint64_t length, const char* entityName);

    _cid_font_entity_list* entityList;
    _cid_rearranged_font* rearrangedFont;
    _dbcp2sbcp mapResult;
};

#endif
