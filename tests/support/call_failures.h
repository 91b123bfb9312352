// The in-memory platform's calls as the fault injection tests fail them: each call's name, and the errors it can
// fail with.
#pragma once

#include <vector>

#include "platform/memory_platform.h"

namespace dwg2sld::fixtures {

inline const char* CallName(MemoryPlatform::Call call) {
  constexpr const char* kNames[] = {"ProbeFile",
                                    "ReadFileStart",
                                    "OpenRead",
                                    "OpenSlideRead",
                                    "Read",
                                    "Seek",
                                    "Size",
                                    "Close",
                                    "MakeReplaceable",
                                    "CreateReplacement",
                                    "Write",
                                    "CommitReplacement",
                                    "GetFileTime",
                                    "SetFileTime",
                                    "WriteConsole",
                                    "Allocate",
                                    "WriteDiagnostic",
                                    "MayWrite",
                                    "CreateScratch",
                                    "Flush",
                                    "LockExclusive",
                                    "CopyRange"};
  return kNames[static_cast<int>(call)];
}

// The errors a call can fail with. Allocation has no number: it just gives nothing.
inline std::vector<int> ErrorsOf(MemoryPlatform::Call call) {
  using Call = MemoryPlatform::Call;
  switch (call) {
    case Call::Read:
      return {kErrorAccessDenied, kErrorShortRead};
    case Call::Write:
      return {kErrorAccessDenied, kErrorShortWrite};
    case Call::OpenRead:
    case Call::OpenSlideRead:
    case Call::CreateReplacement:
    case Call::CreateScratch:
      return {kErrorFileNotFound, kErrorPathNotFound, kErrorTooManyOpenFiles, kErrorAccessDenied};
    case Call::ProbeFile:
      return {kErrorFileNotFound, kErrorAccessDenied};
    case Call::Allocate:
      return {1};
    default:
      return {kErrorAccessDenied};
  }
}

}  // namespace dwg2sld::fixtures
