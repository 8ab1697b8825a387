/*
 * The password and version functions are declared in the public header
 * velmora.h; this header only forwards to it for sources that include it.
 */
#ifndef VELMORAPASSWORD_H
#define VELMORAPASSWORD_H

#include "velmora.h"

#endif
