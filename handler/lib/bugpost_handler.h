/* Crash capture for a product: link this library and call bugpost_handler_install() early in main.
 *
 * On SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT or SIGTRAP in any thread, a separate helper program
 * (bugpost-dump) freezes the process, writes BASE.dmp and BASE.txt into reports_dir and starts
 * `sender` with BASE as its last argument; the process then dies of its own signal as it would have
 * without this library. Handlers the product installed before are called after ours.
 *
 * Stack overflow is caught on an alternate signal stack, which Linux keeps per thread: install gives
 * the calling thread one (unless it already has one). Another thread that may overflow its stack needs
 * its own, set with sigaltstack(2) when the thread starts; without one the kernel kills the process
 * with SIGSEGV and no report is written. Every other crash in any thread is caught.
 */
#ifndef BUGPOST_HANDLER_H
#define BUGPOST_HANDLER_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define BUGPOST_HANDLER_API __attribute__((visibility("default")))
#else
#define BUGPOST_HANDLER_API
#endif

typedef struct bugpost_handler_options {
  const char* reports_dir;   /* where BASE.dmp and BASE.txt are written; created if missing */
  const char* sender;        /* program started with BASE as its last argument, e.g. the path of bugpost */
  const char* product;       /* written into the text report */
  const char* version;
} bugpost_handler_options;

/* 0 on success; -1 with errno set when an option is missing or too long, or reports_dir cannot be
 * created. Call it once, from the main thread, before other threads start; a second call replaces the
 * options. The helper is found at its installed path, or at $BUGPOST_DUMP when that is set. */
BUGPOST_HANDLER_API int bugpost_handler_install(const bugpost_handler_options* options);

#ifdef __cplusplus
}
#endif

#endif
