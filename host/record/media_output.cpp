/*
 * Each function looks up one entry of the video module by name and calls it, or returns nullptr
 * when the lookup fails.
 */
#include "host/record/media_output.h"

#include "host/core/host_module.h"

namespace host::record {

std::unique_ptr<MediaOutput> OpenMediaOutput(std::string& error) {
  using Open = MediaOutput* (*)();
  auto open = reinterpret_cast<Open>(HostModuleEntry("video", "SammalkuuOpenMediaWriter", error));
  if (open == nullptr) return nullptr;
  // The unique_ptr takes ownership and deletes through MediaOutput's virtual destructor.
  return std::unique_ptr<MediaOutput>(open());
}

const ResamplerCalls* Resampler(std::string& error) {
  using Calls = const ResamplerCalls* (*)();
  auto calls = reinterpret_cast<Calls>(HostModuleEntry("video", "SammalkuuResamplerCalls", error));
  return calls != nullptr ? calls() : nullptr;
}

}  // namespace host::record
