// The supported-conversion generator: a build-time program that writes, in
// the current folder, the list of conversions the kernel configuration
// compiled into it allows ("SupportedConversion.txt"), and derives the
// library's makefile fragment "Makefile.am" from "Makefile.am.tpl", emptying
// the dependency and library lines of the modules the configuration leaves
// out. Progress and errors go to standard error. It links nothing of the
// library.
#ifndef ZORSUPPORTEDCONVERSION_H
#define ZORSUPPORTEDCONVERSION_H

#include <cstdint>

// Format indexes, the same for inputs and outputs.
enum zorConvFormat : int {
    CONV_AFP = 0,
    CONV_LPD = 1,
    CONV_MMD = 2,
    CONV_ASCII = 3,
    CONV_PDF = 4,
    CONV_TIFF = 5,
    CONV_BMP = 6,
    CONV_JPEG = 7,
    CONV_PCX = 8,
    CONV_GIF = 9,
    CONV_RASTER = 10,
    CONV_FORMAT_COUNT = 11
};
// Add-ons: the scripting facility and the "lm_vb_" modules.
enum zorConvAddon : int { CONV_ADDON_SCRIPT = 0, CONV_ADDON_LM_VB = 1, CONV_ADDON_COUNT = 2 };

extern const char sFormatsName[CONV_FORMAT_COUNT][64];

// The kernel configuration: 1 for a format or add-on the build contains.
extern int32_t iKernelInput[CONV_FORMAT_COUNT];
extern int32_t iKernelOutput[CONV_FORMAT_COUNT];
extern int32_t iKernelAddons[CONV_ADDON_COUNT];

// Sets the build's configuration.
void processAndFillKernelConf();
// 0, or -1 when the file cannot be written.
int writeSupportedConversion();
// 0 (also when nothing is generated), -1 when the template cannot be
// opened, -2 when the output cannot be written.
int writeMakefileAM();

#endif
