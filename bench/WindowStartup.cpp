#include "WindowStartup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

struct WindowStartup::Connection {
  xcb_connection_t* c = nullptr;
  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Stop(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Xvfb removes its lock file and socket when told to end; killed, it would
// leave them, and each run would take another display number for good.
void StopServer(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    usleep(10000);
  }
  Stop(pid);
}

}  // namespace

WindowStartup::WindowStartup() : x_(std::make_unique<Connection>()) {
  // Xvfb takes a free display itself and says which (-displayfd): no other
  // server can take it between a look and the start.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("cannot start Xvfb");
  xvfbPid_ = fork();
  if (xvfbPid_ == 0) {
    // It ends with the bench, however the bench ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    dup2(ready[1], 3);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (xvfbPid_ < 0) {
    close(ready[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  std::string number;
  char c = 0;
  pollfd wait{ready[0], POLLIN, 0};
  while (poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  display_ = ":" + number;
  for (int i = 0; i < 100 && !x_->c && !number.empty(); ++i) {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      usleep(100000);
      continue;
    }
    x_->c = c;
  }
  if (!x_->c) {
    StopServer(xvfbPid_);
    throw std::runtime_error("Xvfb did not start (is the xvfb package there?)");
  }
  // Told of every window mapped on the root, that is of every top-level one.
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_->c)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x_->c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x_->c);
}

WindowStartup::~WindowStartup() {
  x_.reset();
  if (xvfbPid_ > 0) StopServer(xvfbPid_);
}

double WindowStartup::TimeToMap(const std::vector<std::string>& argv,
                                std::vector<std::string> env) {
  env.push_back("DISPLAY=" + display_);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Events of an earlier run are done with.
  while (xcb_generic_event_t* old = xcb_poll_for_event(x_->c)) free(old);

  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  const int fd = xcb_get_file_descriptor(x_->c);
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      free(event);
      if (mapped) {
        const double ms = Now() - start;
        Stop(pid);
        return ms;
      }
    }
    const double left = start + 30000 - Now();
    int status = 0;
    if (left <= 0 || waitpid(pid, &status, WNOHANG) == pid) {
      if (left <= 0) Stop(pid);
      throw std::runtime_error(argv[0] + " mapped no window");
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 50);
  }
}
