/*
 * Works on the thread's single error object, which GetErrorInfo also clears, so a description can
 * be taken only once per failure.
 */
#include "cli/EngineDescription.h"

#include "common/ComOwners.h"
#include "common/ComPtr.h"

namespace kovax::cli {

void forgetEngineDescription() { SetErrorInfo(0, nullptr); }

std::string takeEngineDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  Bstr text;
  if (FAILED(info->GetDescription(text.put()))) return {};
  return text.narrow();
}

}  // namespace kovax::cli
