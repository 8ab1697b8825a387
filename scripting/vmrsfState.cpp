/*
 * Holds two process-wide settings, the script unit and the running phase, and converts coordinates
 * by way of inches unless source and target units agree.
 */
#include "vmrsfState.h"

namespace {
// Scripts work in pixels until a unit is chosen.
int unitBase = VMRSF_UNIT_PIXEL;
int processLevel = VMRSF_PHASE_NONE;
const double mmPerInch = 25.4;
}  // namespace

void vmrsf_setUnitBase(int unit)
{
    unitBase = unit;
}

int vmrsf_getUnitBase()
{
    return unitBase;
}

const char* vmrsf_getVersion()
{
    return "2.2";
}

void vmrsf_setProcessLevel(int phase)
{
    processLevel = phase;
}

int vmrsf_getProcessLevel()
{
    return processLevel;
}

double _vmrsf_convertUnitBase(int sourceUnit, unsigned short sourceResolution, int targetUnit,
                              unsigned short targetResolution, double value)
{
    // The fallback also keeps the divisions by source below from dividing by zero.
    double source = sourceResolution != 0 ? sourceResolution : 240;
    double target = targetResolution != 0 ? targetResolution : 240;
    if (sourceUnit == VMRSF_UNIT_MM) {
        if (targetUnit == VMRSF_UNIT_MM)
            return value;
        if (targetUnit == VMRSF_UNIT_INCH)
            return value / mmPerInch;
        // 50.8 mm at 300 per inch give 50.8 / 25.4 * 300 = 600 pixels.
        return value / mmPerInch * target;
    }
    if (sourceUnit == VMRSF_UNIT_INCH) {
        if (targetUnit == VMRSF_UNIT_MM)
            return value * mmPerInch;
        if (targetUnit == VMRSF_UNIT_INCH)
            return value;
        return value * target;
    }
    if (targetUnit == VMRSF_UNIT_MM)
        return value / source * mmPerInch;
    if (targetUnit == VMRSF_UNIT_INCH)
        return value / source;
    // Equal resolutions, 0 against 240 included, return the value unrounded; 120 pixels at 240
    // become 120 * 600 / 240 = 300 at 600.
    return source == target ? value : value * target / source;
}
