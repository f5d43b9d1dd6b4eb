// Draws a phase envelope as a PNG or SVG picture (chosen by the file's ending). The SVG
// holds real text elements and gives every element of the envelope its class (line,
// marker critical, label cricondenbar, legend, frame, end, note, ...).
#pragma once

#include <string>

#include "cli/Envelope.h"
#include "cli/EnvelopeFigure.h"

namespace kovax::cli {

// BadInput naming the option unless the path ends in .png or .svg.
void checkPictureName(const std::string& option, const std::string& path);

// The envelope laid out by layoutEnvelope, written to path.
void drawEnvelope(const std::string& path, const Envelope& envelope, const EnvelopePicture& picture);

}  // namespace kovax::cli
