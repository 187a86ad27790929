// SPDX-License-Identifier: Apache-2.0
#include "platform/platform.h"
#include "platform/win32/win32_headers.h"

namespace tavex::platform {

// Only the host program's own directory and System32: a module planted in the current
// directory (often a document folder) must never be loaded in its place.
ModuleHandle load_module(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    HMODULE module =
        LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return static_cast<ModuleHandle>(module);
}

void* find_module_entry(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(module), name);
    return reinterpret_cast<void*>(entry);
}

void free_module(ModuleHandle module) {
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

void keep_library_loaded() {
    static bool pinned = false;
    if (pinned) return;
    HMODULE self = nullptr;
    // Any address inside this module names it.
    pinned = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                reinterpret_cast<LPCSTR>(&keep_library_loaded), &self) != 0;
}

const char* voice_module_file_name() { return "VoicePlay.dll"; }

}  // namespace tavex::platform
