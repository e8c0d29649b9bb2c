/* openprobe: how fast a viewer puts a picture on the screen, seen from outside.
 *
 *   probe [-t TIMEOUT_MS] [-s SETTLE_MS] [-k STEPS] [-K KEYSYM] [-m] -- VIEWER ARGS...
 *
 * Runs on the X display of $DISPLAY (a private Xvfb with nothing else on it). It samples a block of
 * pixels at the screen centre, starts the viewer and watches the block:
 *   first   the first change of the block after exec (the first pixels of the viewer's window);
 *   stable  the last change before the block stayed unchanged for SETTLE_MS (the finished picture);
 *   peak    the viewer's peak resident memory (VmHWM) once the picture is stable and the viewer idle
 *           (its CPU time stood still for SETTLE_MS), in MB.
 * With -k, it then gives the viewer's window the keyboard focus and presses KEYSYM (default space)
 * STEPS times, each once the picture of the previous press is stable, and reports each press's
 * time to a stable changed picture ("step" lines), then the peak memory of the whole run.
 * With -m (memory), a press need not change the block (a damaged picture may leave the screen as it
 * was): each press waits until the block and the viewer's CPU time have both stood still for
 * SETTLE_MS, and the viewer's memory is reported once the first picture is settled and after every
 * press: "mem INDEX HWM RSS PSS" (INDEX 0 = the first picture; peak, resident and proportional set
 * size in MB, PSS from /proc/PID/smaps_rollup).
 * All times are milliseconds from exec (or from the key press). Output lines are "name value".
 * Exit status: 0 measured, 1 the picture never appeared or stayed unstable, 2 usage or X errors.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 48 }; /* side of the sampled block, in pixels */

static double nowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleepMs(double ms) {
  struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
  nanosleep(&ts, NULL);
}

/* A hash of the centre block of the root window. */
static unsigned long long sample(Display *dpy, Window root, int cx, int cy) {
  XImage *img = XGetImage(dpy, root, cx - kBlock / 2, cy - kBlock / 2, kBlock, kBlock, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long long h = 1469598103934665603ull;
  for (int y = 0; y < kBlock; ++y)
    for (int x = 0; x < kBlock; ++x) {
      h ^= XGetPixel(img, x, y);
      h *= 1099511628211ull;
    }
  XDestroyImage(img);
  return h;
}

static long peakKb(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  fclose(f);
  return kb;
}

/* The viewer's memory now: peak resident (VmHWM), resident (VmRSS) and proportional set size, in MB. */
static void memoryMb(pid_t pid, double *hwm, double *rss, double *pss) {
  char path[64], line[256];
  long kb;
  *hwm = *rss = *pss = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE *f = fopen(path, "r");
  if (f) {
    while (fgets(line, sizeof line, f)) {
      if (sscanf(line, "VmHWM: %ld", &kb) == 1) *hwm = kb / 1024.0;
      if (sscanf(line, "VmRSS: %ld", &kb) == 1) *rss = kb / 1024.0;
    }
    fclose(f);
  }
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  f = fopen(path, "r");
  if (f) {
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "Pss: %ld", &kb) == 1) *pss = kb / 1024.0;
    fclose(f);
  }
}

/* CPU time the viewer has used so far (all its threads), in clock ticks. */
static long long cpuTicks(pid_t pid) {
  char path[64], buf[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  const char *p = strrchr(buf, ')'); /* the command name may hold spaces */
  if (!p) return -1;
  unsigned long long utime = 0, stime = 0;
  /* After the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime */
  if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
  return (long long)(utime + stime);
}

/* Waits until the block and the viewer's CPU time have both stood still for SETTLE_MS (a CPU time
 * that grew by at most two ticks counts as still). Returns 0, or 1 on timeout or when the viewer
 * exited. */
static int settle(Display *dpy, Window root, int cx, int cy, pid_t pid, double timeoutMs, double settleMs) {
  const double start = nowMs();
  unsigned long long last = sample(dpy, root, cx, cy);
  long long cpuMark = cpuTicks(pid);
  double lastActivity = start;
  for (;;) {
    sleepMs(5);
    const unsigned long long h = sample(dpy, root, cx, cy);
    const long long cpu = cpuTicks(pid);
    const double t = nowMs();
    if (h != last || cpu - cpuMark > 2) {
      last = h;
      cpuMark = cpu;
      lastActivity = t;
    }
    if (t - lastActivity >= settleMs) return 0;
    if (t - start > timeoutMs) return 1;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return 1;
  }
}

static void printMemory(pid_t pid, int index) {
  double hwm, rss, pss;
  memoryMb(pid, &hwm, &rss, &pss);
  printf("mem %d %.1f %.1f %.1f\n", index, hwm, rss, pss);
  fflush(stdout);
}

/* Watches the block from `start` (whose hash is `before`): the first change after it and the last
 * change before SETTLE_MS without one. Returns 0, or 1 on timeout or when the viewer exited. */
static int watch(Display *dpy, Window root, int cx, int cy, pid_t pid, unsigned long long before, double start,
                 double timeoutMs, double settleMs, double *first, double *stable) {
  unsigned long long last = before;
  double lastChange = -1;
  *first = -1;
  for (;;) {
    const unsigned long long h = sample(dpy, root, cx, cy);
    const double t = nowMs();
    if (h != last) {
      last = h;
      lastChange = t;
      if (*first < 0) *first = t - start;
    }
    if (lastChange >= 0 && t - lastChange >= settleMs) {
      *stable = lastChange - start;
      return 0;
    }
    if (t - start > timeoutMs) return 1;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return 1;
    sleepMs(1);
  }
}

/* The top-level window under the screen centre (the viewer's, on a display without a window
 * manager), given the keyboard focus. */
static void focusCentre(Display *dpy, Window root, int cx, int cy) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), cx, cy, CurrentTime);
  XSync(dpy, False);
  Window rootRet, child = None;
  int rx, ry, wx, wy;
  unsigned mask;
  XQueryPointer(dpy, root, &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  if (child != None) XSetInputFocus(dpy, child, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
}

static int ignoreXError(Display *dpy, XErrorEvent *e) {
  (void)dpy;
  (void)e;
  return 0;
}

int main(int argc, char **argv) {
  double timeoutMs = 20000, settleMs = 600;
  int steps = 0, memory = 0;
  const char *keyName = "space";
  int opt;
  while ((opt = getopt(argc, argv, "+t:s:k:K:m")) != -1) {
    switch (opt) {
      case 't': timeoutMs = atof(optarg); break;
      case 's': settleMs = atof(optarg); break;
      case 'k': steps = atoi(optarg); break;
      case 'K': keyName = optarg; break;
      case 'm': memory = 1; break;
      default: fprintf(stderr, "usage: probe [-t ms] [-s ms] [-k steps] [-K keysym] [-m] -- viewer args...\n"); return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "probe: no viewer given\n");
    return 2;
  }
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignoreXError);
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const int cx = DisplayWidth(dpy, screen) / 2, cy = DisplayHeight(dpy, screen) / 2;
  const KeySym keysym = XStringToKeysym(keyName);
  if (steps > 0 && keysym == NoSymbol) {
    fprintf(stderr, "probe: unknown key %s\n", keyName);
    return 2;
  }
  /* The pointer is parked away from the centre so that no cursor is drawn into the block. */
  XTestFakeMotionEvent(dpy, screen, 0, 0, CurrentTime);
  XSync(dpy, False);
  const unsigned long long before = sample(dpy, root, cx, cy);

  const double start = nowMs();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[optind], argv + optind);
    _exit(127);
  }
  double first = -1, stable = -1;
  int rc = watch(dpy, root, cx, cy, pid, before, start, timeoutMs, settleMs, &first, &stable);
  if (rc == 0) {
    /* The peak once the viewer is idle too: work it finishes after the picture stood still (the rest
     * of a page shown from its top rows, copies made for display) counts. */
    rc = settle(dpy, root, cx, cy, pid, timeoutMs, settleMs);
    printf("first %.1f\nstable %.1f\npeak %.1f\n", first, stable, peakKb(pid) / 1024.0);
    if (memory && rc == 0) printMemory(pid, 0);
    if (steps > 0 && rc == 0) {
      focusCentre(dpy, root, cx, cy);
      XTestFakeMotionEvent(dpy, screen, 0, 0, CurrentTime);
      XSync(dpy, False);
      const KeyCode code = XKeysymToKeycode(dpy, keysym);
      for (int i = 0; i < steps && rc == 0; ++i) {
        const unsigned long long shown = sample(dpy, root, cx, cy);
        const double pressed = nowMs();
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        if (memory) {
          rc = settle(dpy, root, cx, cy, pid, timeoutMs, settleMs);
          if (rc == 0) printMemory(pid, i + 1);
          continue;
        }
        double stepFirst = -1, stepStable = -1;
        rc = watch(dpy, root, cx, cy, pid, shown, pressed, timeoutMs, settleMs, &stepFirst, &stepStable);
        if (rc == 0) printf("step %.1f\n", stepStable);
      }
      printf("steppeak %.1f\n", peakKb(pid) / 1024.0);
    }
  } else {
    fprintf(stderr, "probe: no stable picture within %.0f ms\n", timeoutMs);
  }
  fflush(stdout);
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, NULL, WNOHANG) == pid) break;
    if (i == 199) {
      kill(pid, SIGKILL);
      waitpid(pid, NULL, 0);
    }
    sleepMs(10);
  }
  XCloseDisplay(dpy);
  return rc;
}
