#include "zorPageOffset.h"
