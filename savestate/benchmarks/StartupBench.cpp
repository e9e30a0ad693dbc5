// Compares a program's start-up with a baseline program's: the time from spawning it until
// it exits on its own right after its first paint, and its peak resident memory. The two
// run alternately, many times; the table shows the medians.
//
//   startup_bench [--runs N] PROGRAM [ARGS...] -- BASELINE [ARGS...]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "RatioTable.h"

extern char** environ;

namespace bench {
namespace {

constexpr int RunTimeoutMilliseconds = 20000;

struct Sample {
  double milliseconds;
  double peakMebibytes;
};

struct Command {
  std::vector<char*> argv;  // null-terminated
  std::vector<Sample> samples;
};

// Runs the command once and waits for it to exit, which must be with status 0.
Sample RunOnce(const Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, command.argv[0], &actions, nullptr, command.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error(std::string("cannot start ") + command.argv[0]);

  // A program that never quits on its own must not hang the benchmark.
  const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  pollfd wait{exited, POLLIN, 0};
  if (exited < 0 || ::poll(&wait, 1, RunTimeoutMilliseconds) != 1) ::kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (exited >= 0) ::close(exited);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string(command.argv[0]) + " did not exit cleanly by itself");

  return {std::chrono::duration<double, std::milli>(end - start).count(),
          static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MedianOf(const Command& command, double Sample::*figure) {
  std::vector<double> values;
  for (const Sample& sample : command.samples) values.push_back(sample.*figure);
  return Median(values);
}

int Usage() {
  std::fprintf(stderr, "usage: startup_bench [--runs N] PROGRAM [ARGS...] -- BASELINE [ARGS...]\n");
  return 2;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  int runs = 30;
  int next = 1;
  if (next + 1 < argc && std::string(argv[next]) == "--runs") {
    runs = std::atoi(argv[next + 1]);
    next += 2;
  }
  Command program, baseline;
  Command* filling = &program;
  for (; next < argc; ++next) {
    if (std::string(argv[next]) == "--" && filling == &program) filling = &baseline;
    else filling->argv.push_back(argv[next]);
  }
  if (runs < 1 || program.argv.empty() || baseline.argv.empty()) return Usage();
  program.argv.push_back(nullptr);
  baseline.argv.push_back(nullptr);

  try {
    // One discarded run each fills the page cache; then they alternate, so that any drift
    // of the machine falls on both alike.
    RunOnce(program);
    RunOnce(baseline);
    for (int run = 0; run < runs; ++run) {
      program.samples.push_back(RunOnce(program));
      baseline.samples.push_back(RunOnce(baseline));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }

  const bool timeMet = PrintRow({"Start-up to first paint", MedianOf(program, &Sample::milliseconds),
                                 MedianOf(baseline, &Sample::milliseconds), "ms", 1.15});
  const bool memoryMet = PrintRow({"Peak memory (RSS)", MedianOf(program, &Sample::peakMebibytes),
                                   MedianOf(baseline, &Sample::peakMebibytes), "MiB", 1.1});
  return timeMet && memoryMet ? TargetsMet : TargetMissed;
}
