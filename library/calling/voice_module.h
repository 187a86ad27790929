// SPDX-License-Identifier: Apache-2.0
// Binding of the outside voice module that plays the family's audio prompts. The module
// is found by the platform's safe library search only (never the working directory).
// Like the rest of the family's state it has no lock: hosts call the family from one
// thread at a time.
#pragma once

#include <optional>
#include <string>

#include "tavex.h"

namespace tavex {

// The module's one entry, called with the C calling convention.
using VoiceEntry = int (*)(int audioType, int audioNo, const char* queueNo, int wndNo);

// The name the log gives the module, whatever its file is called on this platform.
inline constexpr const char* kVoiceModuleLogName = "VoicePlay.dll";
inline constexpr const char* kVoiceEntryName = "SendAudio";
inline constexpr int kVoiceNotSent = TAVEX_RESULT_NOT_SENT;

// Loads the module unless it is loaded (logging "LoadDll"), then looks its entry up again
// (logging "InitDllFun"). A module that does not load leaves the entry as it was.
void BindVoiceModule();
// The same with another module file name (tests bind modules that lack the entry).
void BindVoiceModuleFile(const std::string& fileName);

// Frees a loaded module (logging "FreeDllLibrary") and forgets module and entry.
void UnbindVoiceModule();

// Tests only: what the binding holds.
bool VoiceModuleLoaded();
bool VoiceEntryBound();

// Calls the bound entry; nothing when no entry is bound.
std::optional<int> CallVoiceEntry(int audioType, int audioNo, const char* queueNo, int wndNo);

}  // namespace tavex
