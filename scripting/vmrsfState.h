// State of the scripting facility shared by its packages: the unit in which
// scripts give and receive coordinates.
#ifndef VMRSFSTATE_H
#define VMRSFSTATE_H

// Units of script coordinates.
enum vmrsfUnitBase {
    VMRSF_UNIT_PIXEL = 1,
    VMRSF_UNIT_MM = 2,
    VMRSF_UNIT_INCH = 3
};

// Sets the unit of script coordinates; it stays until it is set again.
void vmrsf_setUnitBase(int unit);
int vmrsf_getUnitBase();

// Version of the script packages (a constant text).
const char* vmrsf_getVersion();

#endif
