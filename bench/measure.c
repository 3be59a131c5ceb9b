/* Runs a program and reports its peak RSS as wait4 gives it, from a process
 * that stays small. ndst_compare cannot take that figure of the programs it
 * forks itself: a child made by fork starts as a copy of its parent, and the
 * peak RSS of a process that then execs counts its size before the exec, so
 * the runner's own size would show in every child's.
 *
 *   ndst_measure REPORT PROGRAM [ARG...]
 *
 * PROGRAM (a path) runs with this program's descriptors and environment and
 * ends with it when this program is killed. REPORT gets one line: its wait
 * status, its peak RSS in KiB and the milliseconds from fork to wait4. Exits
 * 0 once the report is written, whatever PROGRAM did. Linked statically where
 * the C library allows: then it holds a few pages when it forks. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s REPORT PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const pid_t parent = getpid();
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  if (pid < 0) {
    perror("fork");
    return 1;
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) != pid) {
    if (errno != EINTR) {
      perror("wait4");
      return 1;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  const double ms = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  FILE* report = fopen(argv[1], "w");
  if (!report || fprintf(report, "%d %ld %.3f\n", status, usage.ru_maxrss, ms) < 0 ||
      fclose(report) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
