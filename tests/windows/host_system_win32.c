// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "host_system.h"

// Implements the host calls with the Win32 loader and threads. host_load sets this handle, and the
// lookups and the unload depend on it.
static HMODULE g_library;

int host_load(const char* path) {
    g_library = LoadLibraryA(path);
    return g_library != NULL ? 0 : 1;
}

void* host_export(const char* name) { return (void*)GetProcAddress(g_library, name); }

// The macro carries the ordinal in the low word of the name pointer, which is how GetProcAddress
// tells it from a string.
void* host_export_at(int ordinal) { return (void*)GetProcAddress(g_library, MAKEINTRESOURCEA(ordinal)); }

int host_has_ordinals(void) { return 1; }

int host_unload_with_server(void) {
    char path[MAX_PATH];
    // Taken before FreeLibrary, while the handle still names a loaded module; the path is what
    // finds the module afterwards.
    if (GetModuleFileNameA(g_library, path, sizeof path) == 0) return 1;
    if (!FreeLibrary(g_library)) return 1;
    /* The host's only reference is gone: only the library's own pin keeps it. */
    return GetModuleHandleA(path) == g_library ? 0 : 1;
}

struct Job {
    void (*body)(void*);
    void* arg;
};

static DWORD WINAPI RunJob(LPVOID param) {
    struct Job* job = (struct Job*)param;
    job->body(job->arg);
    return 0;
}

void host_sleep_ms(int milliseconds) { Sleep((DWORD)milliseconds); }

int host_run_threads(int count, void (*body)(void*), void** args) {
    enum { kMax = 16 };
    HANDLE threads[kMax];
    struct Job jobs[kMax];
    int started = 0;
    if (count > kMax) return 1;
    for (int i = 0; i < count; ++i) {
        jobs[i].body = body;
        jobs[i].arg = args[i];
        threads[i] = CreateThread(NULL, 0, RunJob, &jobs[i], 0, NULL);
        if (threads[i] == NULL) break;
        ++started;
    }
    // Each thread uses its entry of the local jobs array, so this waits for every started one
    // before returning. With 3 of 4 started, those 3 finish and the result is 1.
    for (int i = 0; i < started; ++i) {
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
    }
    return started == count ? 0 : 1;
}
