#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <link.h>

#include <gd.h>

namespace {

// Whether the process has GD mapped.
bool gdMapped()
{
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) {
                   return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/libgd.so") != nullptr ? 1 : 0;
               },
               nullptr) != 0;
}

} // namespace

// A run that draws nothing (text, PDF, AFP output) does not load GD and the
// image codecs behind it; the first drawing does. The child process starts
// afresh, so nothing drawn by the tests before counts.
TEST(gdLoad, TheFirstDrawingLoadsTheLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (gdMapped())
                std::_Exit(1);
            gdImagePtr image = gdImageCreateTrueColor(4, 4);
            if (image == nullptr)
                std::_Exit(2);
            gdImageSetPixel(image, 1, 1, 0xFF0000);
            const int pel = gdImageGetPixel(image, 1, 1);
            gdImageDestroy(image);
            std::_Exit(gdMapped() && pel == 0xFF0000 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
