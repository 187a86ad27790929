// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>

#include "platform/platform.h"

namespace tavex::platform {

// A bare file name goes through the dynamic loader's own search (its cache and system
// directories), which never looks in the current directory.
ModuleHandle load_module(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* find_module_entry(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

void free_module(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

void keep_library_loaded() {}

const char* voice_module_file_name() { return "libVoicePlay.so"; }

}  // namespace tavex::platform
