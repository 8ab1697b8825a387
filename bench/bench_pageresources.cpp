// 5,000 pages, each including its own library overlay, from a folder of
// 5,000 overlay files: the page parser records the include, the resource
// pool asks the overlay parser, which finds the file through the folder's
// name index (listed once per run) and reads it with the shared stream
// switched and restored. Reports pages per second.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorModcaParser.h"
#include "zorStream.h"

namespace
{
const int kPages = 5000;

void field(std::vector<unsigned char>& out, unsigned int id, const std::vector<unsigned char>& data)
{
    // The length covers everything after the 0x5A byte: itself (2), the identifier (3), three zero
    // bytes and the data. An eight-byte name gives 16, written 0x00 0x10, and the field takes 17
    // bytes in all. Only two bytes hold the length, so data must not exceed 65,527 bytes.
    size_t length = 8 + data.size();
    unsigned char head[] = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                            (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}

// "O" and seven digits, in EBCDIC.
std::vector<unsigned char> overlayName(int n)
{
    std::vector<unsigned char> name(8, 0xF0);
    name[0] = 0xD6;
    // Digits are filled from the right and the loop stops before index 0, so the prefix stays. For
    // n = 42 the last two bytes become 0xF4 and 0xF2 and the rest keep the EBCDIC zero.
    for (int i = 7; i > 0 && n > 0; --i, n /= 10)
        name[(size_t)i] = (unsigned char)(0xF0 + n % 10);
    return name;
}

// The file name must spell the same name as overlayName(n), or the include on page n finds no
// file: 42 gives O0000042.ovl here and O0000042 in EBCDIC there.
std::string overlayFile(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "O%07d.ovl", n);
    return text;
}

// Holds the overlay files on disk for as long as the object lives. The folder is kept without a
// closing slash, so users of it add one. Any failure to create the folder or open a file aborts
// the whole process, since the benchmark means nothing with a partial library.
struct Library {
    std::string folder;
    Library()
    {
        char tmpl[] = "/tmp/vmrbench.XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        folder = tmpl;
        for (int n = 0; n < kPages; ++n) {
            std::vector<unsigned char> bytes;
            field(bytes, 0xA8DF, overlayName(n));
            field(bytes, 0xA8C9, {});
            field(bytes, 0xA6AF, {0, 0, 0x0B, 0xB8, 0x0B, 0xB8, 0, 0x03, 0x17, 0, 0x05, 0x13, 0, 0, 0});
            field(bytes, 0xA9C9, {});
            field(bytes, 0xA9DF, overlayName(n));
            FILE* f = std::fopen((folder + "/" + overlayFile(n)).c_str(), "wb");
            if (f == nullptr)
                std::abort();
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~Library()
    {
        // The names are worked out again from the numbers, so this loop must match the
        // constructor's. A file left behind would make rmdir fail, as it removes only empty
        // folders.
        for (int n = 0; n < kPages; ++n)
            unlink((folder + "/" + overlayFile(n)).c_str());
        rmdir(folder.c_str());
    }
};

// Page p includes overlay p and no other, so no overlay is asked for twice in a pass and each page
// needs a file not used before.
std::vector<unsigned char> makeSpool()
{
    std::vector<unsigned char> out;
    field(out, 0xA8A8, overlayName(0));
    for (int p = 0; p < kPages; ++p) {
        field(out, 0xA8AF, overlayName(p));
        std::vector<unsigned char> ipo = overlayName(p);
        ipo.insert(ipo.end(), {0, 0, 0, 0, 0, 0, 0, 0});
        field(out, 0xAFD8, ipo);
        field(out, 0xA9AF, overlayName(p));
    }
    field(out, 0xA9A8, overlayName(0));
    return out;
}

void BM_PagesWithLibraryOverlays(benchmark::State& state)
{
    // The files and the spool are made before the state loop, so writing them is not timed.
    Library library;
    std::vector<unsigned char> spool = makeSpool();
    long pages = 0;
    for (auto _ : state) {
        // The pool is deleted at the end of each pass, so the settings and the parser are fetched
        // and set up inside the loop.
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOverlayPathList((library.folder + "/").c_str());
        ini->setResourcePath((library.folder + "/").c_str());
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(spool.data(), (long)spool.size());
        // Each document belongs to this loop, which counts its pages and deletes it before pulling
        // the next, so documents don't pile up.
        for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr)) {
            pages += doc->getPageCount();
            delete doc;
        }
        delete zorGlobalDSPool::getSingleton();
    }
    // The pages of all passes are summed, and kIsRate divides them by the measured time.
    state.counters["pages/s"] = benchmark::Counter((double)pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PagesWithLibraryOverlays)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
