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

// The callback of the user script that is running (one process-wide value):
// set right before a sub is called, back to none right after.
enum _vmrsf_ProcessLevel {
    VMRSF_PHASE_NONE = 0,
    VMRSF_PHASE_INITIALIZE = 1,
    VMRSF_PHASE_INITIALIZE_DOC = 2,
    VMRSF_PHASE_IS_NEW_PAGE = 3,
    VMRSF_PHASE_INITIALIZE_PAGE = 4,
    VMRSF_PHASE_VELMORA = 5,
    VMRSF_PHASE_GET_PRESENTATION_ORIGIN = 6,
    VMRSF_PHASE_WRITE_TEXT = 7,
    VMRSF_PHASE_WRITE_LINE = 8,
    VMRSF_PHASE_WRITE_IMAGE = 9,
    VMRSF_PHASE_WRITE_VECTOR = 10,
    VMRSF_PHASE_WRITE_BARCODE = 11,
    VMRSF_PHASE_FINALIZE_PAGE = 12,
    VMRSF_PHASE_FINALIZE_DOC = 13,
    VMRSF_PHASE_FINALIZE = 14
};

void vmrsf_setProcessLevel(int phase);
int vmrsf_getProcessLevel();

// Sets the unit of script coordinates; it stays until it is set again.
void vmrsf_setUnitBase(int unit);
int vmrsf_getUnitBase();

// A coordinate in one unit base and resolution (units per inch, 0 standing
// for 240) given in another; unit bases other than mm and inch are pixels.
double _vmrsf_convertUnitBase(int sourceUnit, unsigned short sourceResolution, int targetUnit,
                              unsigned short targetResolution, double value);

// Deletes the objects the scripts of this thread made with new and never
// handed to a holder; called when the input ends, after the scripts have
// finished.
void vmrsf_freeUnowned();

// Version of the script packages (a constant text).
const char* vmrsf_getVersion();

#endif
