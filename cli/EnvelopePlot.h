// Draws a phase envelope as a PNG or SVG picture (chosen by the file's ending).
#pragma once

#include <string>

#include "cli/Envelope.h"

namespace kovax::cli {

void drawEnvelope(const std::string& path, const Envelope& envelope, const std::string& title);

}  // namespace kovax::cli
