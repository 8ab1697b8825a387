// Reading the presentation text of a 500-page statement as Apache FOP
// writes it (per line: AMB, AMI, SCFL, SIA and a chained TRN; 50 lines a
// page, some lines split over two text data fields) into text objects.
// Pages a second are the items processed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorIOStream.h"
#include "zorParser.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorUtils.h"

namespace
{
const int kPages = 500;
const int kLines = 50;

// Appends one structured field: a nine-byte head, then the data. The length has two bytes, so data
// may be at most 65,527 bytes.
void field(std::vector<unsigned char>& out, unsigned int id, const std::vector<unsigned char>& data)
{
    // Counts the head without its leading 0x5A: a field with no data gets length 8 and takes 9
    // bytes.
    const size_t length = 8 + data.size();
    const unsigned char head[] = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                                  (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}

// Builds all pages in one buffer, each a begin field, six text data fields and an end field.
std::vector<unsigned char> statement()
{
    std::vector<unsigned char> out;
    for (int p = 0; p < kPages; ++p) {
        field(out, 0xA89B, {});
        // Only the page's first text field starts with this prefix; the later ones carry on the
        // open chain.
        std::vector<unsigned char> text = {0x2B, 0xD3};
        for (int l = 0; l < kLines; ++l) {
            char line[80];
            std::snprintf(line, sizeof line, "Statement line %d of page %d: amount due 1,234.56 EUR", l, p);
            const size_t n = std::strlen(line);
            zorUtils::reverseXlateData(reinterpret_cast<unsigned char*>(line), (int)n);
            const unsigned baseline = 200 + 48 * l;
            const unsigned char controls[] = {0x04, 0xD3, (unsigned char)(baseline >> 8), (unsigned char)baseline,
                                              0x04, 0xC7, 0x00, 0xBD,
                                              0x03, 0xF1, 0x01,
                                              0x04, 0xC5, 0x00, 0x0D};
            text.insert(text.end(), controls, controls + sizeof controls);
            // The length counts itself and the function byte: 54 characters give 56. It must fit
            // in one byte.
            text.push_back((unsigned char)(n + 2));
            text.push_back(0xDB);
            text.insert(text.end(), line, line + n);
            if (l % 10 == 9) { // a line that ends one text data field
                field(out, 0xEE9B, text);
                text.clear();
            }
        }
        text.push_back(0x02);
        text.push_back(0xF8); // the chain ends with a No Operation
        field(out, 0xEE9B, text);
        field(out, 0xA99B, {});
    }
    return out;
}

void BM_StatementTextToObjects(benchmark::State& state)
{
    std::vector<unsigned char> bytes = statement();
    zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
    size_t runs = 0;
    for (auto _ : state) {
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        // The parser reads from a static stream pointer. The old one is put back below, since the
        // local stream ends with this iteration.
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        for (int p = 0; p < kPages; ++p) {
            zorPtocaPage page;
            // Each call reads on from where the previous one left the stream, one page at a time.
            parser->readPtocaText(parser->getSFIBlock(), &page, nullptr);
            runs += page.getObjectList() != nullptr ? (size_t)page.getObjectList()->getCount() : 0;
            // Freed here and then cleared, so the page is not left pointing at a deleted list.
            delete page.getObjectList();
            page.setObjectList(nullptr);
        }
        zorParser::pmIOStream = shared;
    }
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_StatementTextToObjects)->Unit(benchmark::kMillisecond);
} // namespace
