#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorLazyLibrary.h"

namespace {

class LazyLibraryTest : public vmrTempDirTest {
protected:
    // The files the loader opened for a run of the program in the test's
    // folder (LD_DEBUG=files), and its exit status.
    std::string loadedBy(const std::string& arguments, int* status)
    {
        const std::string command = "cd '" + std::string(dir) + "' && LD_DEBUG=files LD_DEBUG_OUTPUT='" + path("ld") +
                                    "' " VMR_VELMORA_PROGRAM " -q " + arguments + " >/dev/null 2>&1";
        const int rc = std::system(command.c_str());
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        std::string loaded;
        // The loader writes LD_DEBUG_OUTPUT.<process id>.
        const std::string list = path("loaded.txt");
        std::system(("cat '" + path("ld") + "'.* > '" + list + "' 2>/dev/null; rm -f '" + path("ld") + "'.*").c_str());
        return vmrReadFile(list);
    }
};

std::string dataFile(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/" + name; }

} // namespace

// Conversions that need neither cryptography, XML nor scripts do not load
// libcrypto, libxml2 (with its Unicode tables) or the Perl interpreter.
TEST_F(LazyLibraryTest, PlainRunsLoadNoneOfThem)
{
    const std::string runs[] = {
        "-ASCII " + dataFile("afp/fop-gradient.afp"),
        "-PDF " + dataFile("afp/fop-gradient.afp"),
        "-AFP " + dataFile("afp/fop-gradient.afp"),
        "-pdfin -ASCII " + dataFile("pdf/cairo-three.pdf"),
    };
    for (const std::string& run : runs) {
        SCOPED_TRACE(run);
        int status = -1;
        const std::string loaded = loadedBy(run, &status);
        EXPECT_EQ(status, 0);
        ASSERT_NE(loaded.find("libvmrsdk50"), std::string::npos) << "the loader's list is missing";
        for (const char* library : {"libcrypto.so", "libxml2.so", "libperl.so", "libicuuc.so"})
            EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    }
}

// The library is loaded by its first look-up; a name it lacks is the
// library's numbered error naming the library.
TEST_F(LazyLibraryTest, LoadedOnFirstUseAndMissingNamesReported)
{
    EXPECT_NE(zorLazySymbol(LAZY_XML, "xmlBufferCreate"), nullptr);
    EXPECT_TRUE(zorLazyLoaded(LAZY_XML));
    auto missing = [] { zorLazySymbol(LAZY_CRYPTO, "vmrNoSuchFunction"); };
    EXPECT_EQ(vmrCodeOf(vmrThrown(missing)), zorException::CRYPT_LIBRARY_ERROR);
    const std::string message = vmrMessageOf(vmrThrown(missing));
    EXPECT_NE(message.find("E049"), std::string::npos) << message;
    EXPECT_NE(message.find("vmrNoSuchFunction"), std::string::npos) << message;
}
