// The carriage-control kinds of line data: which records open pages, and
// the codes of their carriage-control value tables.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vmrLineData.h"
#include "zorCarriageControlKinds.h"

namespace {

class CarriageControlKindsTest : public vmrLineDataTest
{
};

// FIXED records of `length` bytes, each its first byte then blanks.
std::string fixedRecords(const std::vector<unsigned char>& firsts, int length, char fill = 'x')
{
    std::string bytes;
    for (unsigned char b : firsts) {
        bytes += static_cast<char>(b);
        bytes += std::string(static_cast<size_t>(length - 1), fill);
    }
    return bytes;
}

// RDW records of the given bytes.
std::string rdwRecords(const std::vector<std::string>& records)
{
    std::string bytes;
    for (const std::string& r : records) {
        const size_t n = r.size() + 4;
        bytes += static_cast<char>(n >> 8);
        bytes += static_cast<char>(n & 0xFF);
        bytes += std::string(2, '\0');
        bytes += r;
    }
    return bytes;
}

unsigned char kHexId[] = {0x0C};

struct PageCase {
    const char* name;
    std::function<zorDataParser*()> make;
    zorSpoolFileType::RecordFormat format;
    int length;
    const char* codePage;
    std::string bytes;
    std::vector<size_t> pages; // lines per page
};

TEST_F(CarriageControlKindsTest, PageBreaks)
{
    auto machine = [] { return new zorMachineCodeDataParser(); };
    auto siemens = [] { return new zorSiemensMachineCodeDataParser(); };
    auto asa = [] { return new zorASADataParser(); };
    const PageCase cases[] = {
        // X'8B' opens its own page (not the first, which is empty) and,
        // skipping at once, prints nothing; X'89' opens the page of the
        // record after it.
        {"machine code", machine, zorSpoolFileType::RF_FIXED, 133, "500", fixedRecords({0x8B, 0x09, 0x89, 0x09}, 133),
         {2, 1}},
        {"machine code skip before", machine, zorSpoolFileType::RF_FIXED, 133, "500",
         fixedRecords({0x09, 0x8B, 0x09}, 133), {1, 1}},
        // The record a skip after opens is not examined itself.
        {"machine code two skips after", machine, zorSpoolFileType::RF_FIXED, 4, "500",
         fixedRecords({0x09, 0x89, 0x89, 0x09}, 4), {2, 2}},
        {"Siemens", siemens, zorSpoolFileType::RF_FIXED, 4, "500", fixedRecords({0x40, 0xC1, 0x81, 0x8B, 0x40}, 4),
         {1, 2, 2}},
        // ASA codes of EBCDIC data are translated: X'F1' opens a page, a
        // blank or X'F0' does not.
        {"ASA in EBCDIC", asa, zorSpoolFileType::RF_FIXED, 2, "500", fixedRecords({0xF1, 0x40, 0xF0, 0xF1}, 2, '\xC1'),
         {3, 1}},
        // Records of no bytes never open a page.
        {"hexadecimal id", [] { return new zorHexIDDataParser(kHexId, 1); }, zorSpoolFileType::RF_RDW, 0, "500",
         rdwRecords({"\x0C" "A", "", "B", "\x0C" "C", ""}), {3, 2}},
        {"single page", [] { return new zorS1PDataParser(); }, zorSpoolFileType::RF_FIXED, 2, "ASCII",
         fixedRecords(std::vector<unsigned char>(1000, '1'), 2), {1000}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(c.format, c.length, c.codePage);
        std::unique_ptr<zorDataParser> parser(c.make());
        attach(*parser, c.bytes);
        std::vector<Pages> docs = run(*parser);
        ASSERT_EQ(1u, docs.size());
        EXPECT_EQ(c.pages, sizes(docs[0]));
    }
}

TEST_F(CarriageControlKindsTest, ValueTables)
{
    struct Entry {
        int command;
        unsigned char asa, machine, siemens;
    };
    const Entry entries[] = {
        {CC_SPACE_BEFORE + 0, '+', 0x03, 0x40},   {CC_SPACE_BEFORE + 3, '-', 0x1B, 0x43},
        {CC_SPACE_BEFORE + 4, 0, 0, 0x44},         {CC_SPACE_BEFORE + 15, 0, 0, 0x4F},
        {CC_SKIP_BEFORE + 0, '1', 0x8B, 0xC1},     {CC_SKIP_BEFORE + 8, '9', 0xCB, 0xC9},
        {CC_SKIP_BEFORE + 9, 'A', 0xD3, 0xCA},     {CC_SKIP_BEFORE + 11, 'C', 0xE3, 0xCC},
        {CC_SPACE_AFTER + 1, 0, 0x09, 0x01},       {CC_SPACE_AFTER + 3, 0, 0x19, 0x03},
        {CC_SPACE_AFTER + 15, 0, 0, 0x0F},         {CC_SKIP_AFTER + 0, 0, 0x89, 0x81},
        {CC_SKIP_AFTER + 11, 0, 0xE1, 0x8C},       {CC_END, 0, 0, 0},
    };
    zorASADataParser asa;
    zorMachineCodeDataParser machine;
    zorSiemensMachineCodeDataParser siemens;
    zorS1PDataParser single;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.command);
        EXPECT_EQ(e.asa, asa.getCarriageControlValue(e.command));
        EXPECT_EQ(e.machine, machine.getCarriageControlValue(e.command));
        EXPECT_EQ(e.siemens, siemens.getCarriageControlValue(e.command));
        EXPECT_EQ(0, single.getCarriageControlValue(e.command));
    }
}

} // namespace
