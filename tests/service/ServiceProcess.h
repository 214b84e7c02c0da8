// The real bugpost-service binary as a child process on loopback, for tests that need its own
// memory figures or a process of its own. Stopped with SIGTERM when the object goes.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ServiceFixture.h"

extern char** environ;

namespace testservice {

class ServiceProcess {
 public:
  // `extra` flags come after --listen and --data; the admin token file is always given.
  ServiceProcess(const std::string& name, const std::vector<std::string>& extra) : dir_(Scratch(name)) {
    std::ofstream(dir_ / "admin-token") << kAdminToken << "\n";
    // BUGPOST_SERVICE_UNDER_TEST runs the same cases against another build of the service.
    const char* other = std::getenv("BUGPOST_SERVICE_UNDER_TEST");
    std::vector<std::string> args = {other && *other ? other : BUGPOST_SERVICE_EXE, "--listen", "127.0.0.1:0", "--data", (dir_ / "data").string(),
                                     "--admin-token-file", (dir_ / "admin-token").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Bounded wait for the "listening on HOST:PORT" line.
    for (int i = 0; i < 200 && pid_ > 0 && port_ == 0; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // it ended without serving; Why() tells
        break;
      }
      std::ifstream out(dir_ / "stdout");
      std::string line;
      if (std::getline(out, line) && line.rfind("listening on ", 0) == 0) {
        port_ = std::stoi(line.substr(line.rfind(':') + 1));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~ServiceProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  bool Started() const { return port_ > 0; }
  std::string Why() const { return ReadAll(dir_ / "stderr"); }
  int Port() const { return port_; }
  std::string Base(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  const std::filesystem::path& Dir() const { return dir_; }
  // A figure of /proc/PID/status in KiB, e.g. "VmHWM" (peak resident set); -1 when unreadable.
  long StatusKiB(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
  }
  bool Running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  static std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testservice
