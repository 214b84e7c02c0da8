/* What the signal handler needs, prepared at install so that a crash only fills in numbers. */
#ifndef BUGPOST_CRASH_STATE_H
#define BUGPOST_CRASH_STATE_H

#include <signal.h>

#define BP_TEXT_MAX 4096
#define BP_NUMBER_MAX 24
#define BP_SIGNAL_LIMIT 65

struct bp_crash_state {
  char helper[BP_TEXT_MAX];
  char reports_dir[BP_TEXT_MAX];
  char sender[BP_TEXT_MAX];
  char product[256];
  char version[256];
  /* Filled in by the crashing thread only; the crash latch keeps others out. */
  char pid[BP_NUMBER_MAX];
  char tid[BP_NUMBER_MAX];
  char signal[BP_NUMBER_MAX];
  char context[BP_NUMBER_MAX];
  char siginfo[BP_NUMBER_MAX];
  char code[BP_NUMBER_MAX];
  char address[BP_NUMBER_MAX];
  char go_fd[BP_NUMBER_MAX];
  char* argv[32];
  struct sigaction previous[BP_SIGNAL_LIMIT];
};

extern struct bp_crash_state bp_state;

/* The signals a crash arrives with, and how many there are. */
extern const int bp_crash_signals[];
extern const int bp_crash_signal_count;

void bp_on_crash(int sig, siginfo_t* info, void* context);

#endif
