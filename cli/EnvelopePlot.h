// Draws a phase envelope as a PNG or SVG picture (chosen by the file's ending).
#pragma once

#include <string>

#include "cli/Envelope.h"

namespace kovax::cli {

// BadInput naming the option unless the path ends in .png or .svg.
void checkPictureName(const std::string& option, const std::string& path);

// Every traced line in traced order, coloured by its vapour fraction, and the critical
// point, cricondenbar and cricondentherm marked with their values.
void drawEnvelope(const std::string& path, const Envelope& envelope, const std::string& title);

}  // namespace kovax::cli
