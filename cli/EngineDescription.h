// The engine's own description of a failed call: the error object (IErrorInfo) it sets on
// this thread for the call that failed. The plug-in shows the host only the HRESULT's
// text and leaves that object in place, so the command line can show the reason too.
#pragma once

#include <string>

namespace kovax::cli {

// Drops any error object left from earlier calls, so that a later read is this request's.
void forgetEngineDescription();

// The description of the error object left on this thread, taken from it; empty if none.
std::string takeEngineDescription();

}  // namespace kovax::cli
