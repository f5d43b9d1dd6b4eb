// Texts the plug-in writes to the host that a reader of the host's history recognises:
// the command line tells a package the engine could not load by them.
#pragma once

namespace kovax {

// The start of the text a package the engine could not load is reported with; the name follows.
inline constexpr char kFailedPackageText[] = "Failed to load BRE property package ";

}  // namespace kovax
