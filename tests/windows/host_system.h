// SPDX-License-Identifier: Apache-2.0
/* What the Wine test host needs from the system it runs on: loading the library and
 * finding its exports, and threads. One file per system, picked by CMake. */
#ifndef TAVEX_HOST_SYSTEM_H
#define TAVEX_HOST_SYSTEM_H

/* Loads the library from path; 0 on success. */
int host_load(const char* path);

/* The export of that name, or NULL. */
void* host_export(const char* name);

/* The export at that ordinal, or NULL; host_has_ordinals() is 0 where the system's
 * modules have no ordinals. */
void* host_export_at(int ordinal);
int host_has_ordinals(void);

/* Unloads the library once a card server runs. 0 when the unload returned and left the
 * library in a sound state: on Windows still loaded (it pins itself, so its server
 * thread cannot deadlock the loader), elsewhere unloaded with its threads stopped. */
int host_unload_with_server(void);

void host_sleep_ms(int milliseconds);

/* Runs body(args[i]) on count threads at once and waits for all of them; 0 on success. */
int host_run_threads(int count, void (*body)(void*), void** args);

#endif
