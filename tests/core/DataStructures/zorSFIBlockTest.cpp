// Structured-field and triplet records: cursor reads, triplet cutting,
// identifier tests and copies.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"

namespace
{
// Builds the data on the heap with new[], because the records in these tests are handed the array
// and no test deletes it afterwards. Taking int values lets a test write 0xFF without a narrowing
// error.
unsigned char* newBytes(std::initializer_list<int> values)
{
    unsigned char* out = new unsigned char[values.size()];
    size_t i = 0;
    for (int v : values)
        out[i++] = (unsigned char)v;
    return out;
}

// Reported errors are also written to the console. The capture is a member, so each test starts
// with a new one.
class zorSFIBlockTest : public vmrRegistryTest
{
protected:
    vmrConsoleCapture console;
};
}

TEST_F(zorSFIBlockTest, CursorReadsAreBigEndianAndStopAtTheEndOfTheField)
{
    zorStructuredField sf;
    // The ten bytes are used up exactly: four single bytes, then 0x0102 = 258, then the four bytes
    // FF FF FF FE as one unsigned number.
    sf.setSFData(newBytes({1, 2, 3, 4, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE}), 10);
    EXPECT_EQ(1, sf.getByte());
    EXPECT_EQ(2, sf.getByte());
    EXPECT_EQ(3, sf.getByte());
    EXPECT_EQ(4, sf.getByte());
    EXPECT_EQ(258, sf.getShort());
    EXPECT_EQ(0xFFFFFFFEu, sf.getInt());
    EXPECT_EQ(0, sf.getAvailableBytes());

    // Reading past the data is a fault of the field, not the end of input.
    zorException* e = vmrThrown([&] { sf.getByte(); });
    // The exception arrives as a pointer, null if nothing was thrown, and the test has to delete
    // it.
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::TYPE_ERROR, e->getExceptionType());
    EXPECT_EQ(43, e->getErrorCode());
    EXPECT_STREQ("E043: Reading beyond the end of the structured field data: 1 bytes requested, 0 left.",
                 e->getExcMsg());
    delete e;
    EXPECT_NE(std::string::npos, console.text().find("E043: "));

    // One byte is left at index 9, so each request for two must fail before it moves the cursor.
    sf.setSFDataIndex(9);
    EXPECT_EQ(43, vmrCodeOf(vmrThrown([&] { sf.getShort(); })));
    EXPECT_EQ(9u, sf.getSFDataIndex()); // nothing consumed
    EXPECT_EQ(43, vmrCodeOf(vmrThrown([&] { sf.getBytes(2); })));
    EXPECT_EQ(43, vmrCodeOf(vmrThrown([&] { sf.skipBytes(2); })));
    // A negative count has an error code of its own, apart from reading too far.
    EXPECT_EQ(117, vmrCodeOf(vmrThrown([&] { sf.skipBytes(-1); })));
    // A count of zero, or no count, gives null and leaves the cursor alone, even with a byte still
    // unread.
    EXPECT_EQ(nullptr, sf.getBytes(0));
    EXPECT_EQ(nullptr, sf.getBytes());
    EXPECT_EQ(9u, sf.getSFDataIndex());
}

TEST_F(zorSFIBlockTest, CursorKeepsItsFullWidth)
{
    std::vector<unsigned char> big(1000, 0);
    // Index 700 does not fit in eight bits. A cursor cut to one byte would stand at 700 - 512 =
    // 188 and read zeros instead of 0x1234.
    big[700] = 0x12;
    big[701] = 0x34;
    zorStructuredField sf;
    // The field is given a new[] block of its own, not the storage that the vector will release.
    unsigned char* copy = new unsigned char[big.size()];
    std::memcpy(copy, big.data(), big.size());
    sf.setSFData(copy, (unsigned short)big.size());
    sf.setSFDataIndex(700);
    EXPECT_EQ(700u, sf.getSFDataIndex());
    zorStructuredField stored;
    // The copy takes over the cursor as well as the data. From then on the two cursors are
    // independent, as the read from the copy shows.
    stored.storeSFIBlock(&sf);
    EXPECT_EQ(700u, stored.getSFDataIndex());
    EXPECT_EQ(0x1234, stored.getShort());
    EXPECT_EQ(700u, sf.getSFDataIndex()); // the source keeps its cursor
}

TEST_F(zorSFIBlockTest, RecordWithoutDataArea)
{
    zorStructuredField sf;
    // Reading without a data area gives 63 for a structured field and 59 for a triplet. Asking for
    // the next triplet or for the triplet's data length is allowed and gives null or 0.
    EXPECT_EQ(63, vmrCodeOf(vmrThrown([&] { sf.getByte(); })));
    EXPECT_EQ(63, vmrCodeOf(vmrThrown([&] { sf.getAvailableBytes(); })));
    EXPECT_EQ(nullptr, sf.getTriplet());
    zorTriplet t;
    EXPECT_EQ(59, vmrCodeOf(vmrThrown([&] { t.getByte(); })));
    EXPECT_EQ(59, vmrCodeOf(vmrThrown([&] { t.getTripletData(); })));
    EXPECT_EQ(0, t.getTripletDataLength());
}

TEST_F(zorSFIBlockTest, TripletsAreCutUntilTheDataEnds)
{
    zorStructuredField sf;
    // The length byte counts itself and the identifier. 03 02 AB is a triplet with one data byte;
    // 04 01 00 07 has two, which read as the number 7. Together they use all 7 bytes, so the third
    // call returns null.
    sf.setSFData(newBytes({0x03, 0x02, 0xAB, 0x04, 0x01, 0x00, 0x07}), 7);
    zorTriplet* t = sf.getTriplet();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(3, t->getTripletLength());
    EXPECT_EQ(0x02, t->getTripletID());
    ASSERT_EQ(1, t->getTripletDataLength());
    EXPECT_EQ(0xAB, t->getTripletData()[0]);
    t = sf.getTriplet();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(4, t->getTripletLength());
    EXPECT_EQ(0x01, t->getTripletID());
    EXPECT_EQ(7, t->getShort());
    // A triplet has a cursor of its own, and its end is reported with the same code as the end of
    // a field.
    EXPECT_EQ(43, vmrCodeOf(vmrThrown([&] { t->getByte(); })));
    EXPECT_EQ(nullptr, sf.getTriplet());
}

TEST_F(zorSFIBlockTest, ShortOrMalformedTriplets)
{
    // A triplet needs a length and an identifier byte, so a single 0x41 is left unread. A zero
    // length byte is consumed alone. Otherwise both header bytes are consumed: length 5 then wants
    // three data bytes where one is left, which is error 77, while lengths 2 and 1 leave no data
    // to return and give null.
    struct Case
    {
        const char* name;
        std::vector<int> data;
        int code;             // 0: null without exception
        unsigned consumed;    // cursor afterwards
    } cases[] = {
        {"length runs past the data", {0x05, 0x02, 0xAB}, 77, 2},
        {"zero length byte is padding", {0x00, 0x41}, 0, 1},
        {"single byte left", {0x41}, 0, 0},
        {"triplet without data", {0x02, 0x65}, 0, 2},
        {"length below its header", {0x01, 0x65, 0x00}, 0, 2},
    };
    for (const Case& c : cases)
    {
        zorStructuredField sf;
        unsigned char* bytes = new unsigned char[c.data.size()];
        for (size_t i = 0; i < c.data.size(); i++)
            bytes[i] = (unsigned char)c.data[i];
        sf.setSFData(bytes, (unsigned short)c.data.size());
        // It must start as null, because the assignment inside the call does not take place when
        // getTriplet throws.
        zorTriplet* t = nullptr;
        zorException* e = vmrThrown([&] { t = sf.getTriplet(); });
        EXPECT_EQ(nullptr, t) << c.name;
        if (c.code == 0)
        {
            EXPECT_EQ(nullptr, e) << c.name;
        }
        else
        {
            EXPECT_EQ(c.code, e != nullptr ? e->getErrorCode() : -1) << c.name;
        }
        if (e != nullptr && c.code == 77 && c.data[0] == 5)
        {
            EXPECT_STREQ("E077: Invalid triplet X'02' of length 5 with 1 bytes left in the structured field. "
                         "Offset=0x8.",
                         e->getExcMsg());
        }
        delete e;
        // The cursor is compared after an exception too: the two header bytes stay consumed, and
        // reading would go on behind them.
        EXPECT_EQ(c.consumed, sf.getSFDataIndex()) << c.name;
    }
}

TEST_F(zorSFIBlockTest, IdentifierTables)
{
    // 0xA8FF shares its high byte with the valid 0xA8A8 and 0xA8A5, so the test has to look at the
    // whole two-byte value.
    struct Case
    {
        unsigned int id;
        bool valid;
    } cases[] = {{0xA8A8, true}, {0xEEEE, true}, {0xA7CA, true}, {0xA8A5, true}, {0xA9A5, true},
                 {0xA8FF, false}, {0x00A8, false}};
    for (const Case& c : cases)
    {
        zorStructuredField sf;
        sf.setSFTypeID(c.id);
        EXPECT_EQ(c.valid, sf.isValidSFType()) << std::hex << c.id;
    }
    zorTriplet t;
    t.setTripletID(0x21);
    EXPECT_TRUE(t.isValidTriplet());
    t.setTripletID(0x03);
    EXPECT_FALSE(t.isValidTriplet());
}

TEST_F(zorSFIBlockTest, ClearEmptiesTheFieldButKeepsTheOffset)
{
    zorStructuredField sf;
    sf.setSFLength(12);
    sf.setSFTypeID(0xA8A8);
    sf.setOffsetInFile(40);
    sf.setExtData(newBytes({1, 2}), 2);
    sf.setSFData(newBytes({9, 9, 9, 9}), 4);
    sf.clear();
    EXPECT_EQ(0u, sf.getSFLength());
    EXPECT_EQ(0u, sf.getSFTypeID());
    EXPECT_EQ(40, sf.getOffsetInFile());
    EXPECT_EQ(0, sf.getExtLength());
    EXPECT_EQ(nullptr, sf.getExtensionData());
    EXPECT_EQ(0u, sf.getSFDataLength());
    EXPECT_EQ(nullptr, sf.getSFData());
    // A cleared field counts as one whose data has ended, code 43, and not as one that was never
    // given data, code 63, although its data pointer is null.
    EXPECT_EQ(43, vmrCodeOf(vmrThrown([&] { sf.getByte(); })));

    sf.setSFData(nullptr, 0);
    EXPECT_EQ(nullptr, sf.getTriplet());
}

TEST_F(zorSFIBlockTest, TripletConstructors)
{
    unsigned char raw[] = {0x05, 0x02, 0x0B, 0x00, 0xC1};
    // This constructor reads the header from the bytes themselves: length 5 less the two header
    // bytes leaves the data 0B 00 C1.
    zorTriplet fromRaw(raw, 0);
    EXPECT_EQ(5, fromRaw.getTripletLength());
    EXPECT_EQ(0x02, fromRaw.getTripletID());
    EXPECT_EQ(3, fromRaw.getTripletDataLength());
    EXPECT_EQ(0x0B00, fromRaw.getShort());
    // Here length and identifier are passed apart, so the array holds the data alone: length 4
    // means two bytes.
    zorTriplet adopted(4, 0x01, newBytes({0x12, 0x34}));
    EXPECT_EQ(0x1234, adopted.getShort());
    EXPECT_EQ(0, adopted.getAvailableBytes());
}
