// A link header reaching up into the exported routines: an arrow against the layering.
#pragma once

#include "routines/KovaxRoutines.h"
