// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include "host_system.h"

// Implements the host calls with the dynamic loader and pthreads. host_load fills this one handle,
// which the export lookup and the unload then use, so it must succeed first.
static void* g_library;

int host_load(const char* path) {
    g_library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return g_library != NULL ? 0 : 1;
}

void* host_export(const char* name) { return dlsym(g_library, name); }

/* ELF modules have no ordinals. */
void* host_export_at(int ordinal) {
    (void)ordinal;
    return NULL;
}

int host_has_ordinals(void) { return 0; }

/* The library stops its server thread when it is unloaded; returning at all is the test. */
int host_unload_with_server(void) { return dlclose(g_library) == 0 ? 0 : 1; }

struct Job {
    void (*body)(void*);
    void* arg;
};

static void* RunJob(void* param) {
    struct Job* job = (struct Job*)param;
    job->body(job->arg);
    return NULL;
}

void host_sleep_ms(int milliseconds) {
    // 1500 ms becomes 1 s and 500000000 ns, since nanosleep rejects a nanosecond part of a full
    // second.
    struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

int host_run_threads(int count, void (*body)(void*), void** args) {
    enum { kMax = 16 };
    pthread_t threads[kMax];
    struct Job jobs[kMax];
    int started = 0;
    // Tested before any thread starts: 17 returns 1 with nothing run.
    if (count > kMax) return 1;
    for (int i = 0; i < count; ++i) {
        jobs[i].body = body;
        jobs[i].arg = args[i];
        if (pthread_create(&threads[i], NULL, RunJob, &jobs[i]) != 0) break;
        ++started;
    }
    // The threads read jobs from this stack frame, so those already started are joined even when a
    // later pthread_create failed.
    for (int i = 0; i < started; ++i) pthread_join(threads[i], NULL);
    return started == count ? 0 : 1;
}
