// SPDX-License-Identifier: Apache-2.0
#include "calling/voice_module.h"

#include "calling/call_log.h"
#include "platform/platform.h"

namespace tavex {
namespace {

// The entry is set only while a handle is held, but a handle may be held without an entry when the
// lookup gave null.
struct VoiceModule {
    platform::ModuleHandle handle = nullptr;
    VoiceEntry entry = nullptr;
};

VoiceModule& Module() {
    static VoiceModule module;
    return module;
}

}  // namespace

void BindVoiceModuleFile(const std::string& fileName) {
    VoiceModule& module = Module();
    // While a module is loaded fileName is ignored; switching to another file needs
    // UnbindVoiceModule first.
    if (module.handle == nullptr) {
        WriteCallLog("LoadDll", kVoiceModuleLogName);
        module.handle = platform::load_module(fileName);
        if (module.handle == nullptr) return;
    }
    WriteCallLog("InitDllFun", kVoiceEntryName);
    // A null lookup result replaces an earlier entry, and CallVoiceEntry then returns nothing.
    module.entry = reinterpret_cast<VoiceEntry>(platform::find_module_entry(module.handle, kVoiceEntryName));
}

void BindVoiceModule() { BindVoiceModuleFile(platform::voice_module_file_name()); }

void UnbindVoiceModule() {
    VoiceModule& module = Module();
    if (module.handle == nullptr) return;
    WriteCallLog("FreeDllLibrary", kVoiceModuleLogName);
    // Forget the entry before the code behind it goes away.
    module.entry = nullptr;
    platform::ModuleHandle handle = module.handle;
    // Cleared before the free, so the binding never holds a handle that has already been released.
    module.handle = nullptr;
    platform::free_module(handle);
}

bool VoiceModuleLoaded() { return Module().handle != nullptr; }

bool VoiceEntryBound() { return Module().entry != nullptr; }

std::optional<int> CallVoiceEntry(int audioType, int audioNo, const char* queueNo, int wndNo) {
    const VoiceEntry entry = Module().entry;
    if (entry == nullptr) return std::nullopt;
    return entry(audioType, audioNo, queueNo, wndNo);
}

}  // namespace tavex
