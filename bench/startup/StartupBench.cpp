// Compares a program's start-up with a baseline program's: the time from spawning it to its
// first painted window, and its peak resident memory by then. Each program reports both
// itself, as the line "first-paint <wall clock, ns since the epoch> <peak RSS, KiB>" on
// its standard output, and quits. The two run alternately, many times; the table shows
// the medians.
//
//   startup_bench [--runs N] PROGRAM [ARGS...] -- BASELINE [ARGS...]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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

long long WallClockNanoseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// Everything the child writes to its standard output until it closes it, or until the
// time-out, after which the child is killed: a program that never quits must not hang
// the benchmark.
std::string OutputUntilExit(int output, pid_t child) {
  std::string text;
  pollfd readable{output, POLLIN, 0};
  char buffer[4096];
  while (::poll(&readable, 1, RunTimeoutMilliseconds) == 1) {
    const ssize_t n = ::read(output, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::kill(child, SIGKILL);
  return text;
}

// Runs the command once; it must report its first paint and exit with status 0.
Sample RunOnce(const Command& command) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

  const long long start = WallClockNanoseconds();
  pid_t child = 0;
  const int error = posix_spawnp(&child, command.argv[0], &actions, nullptr, command.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (error != 0) {
    ::close(pipeEnds[0]);
    throw std::runtime_error(std::string("cannot start ") + command.argv[0]);
  }
  const std::string output = OutputUntilExit(pipeEnds[0], child);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  std::istringstream report(output.substr(std::min(output.find("first-paint "), output.size())));
  std::string tag;
  long long painted = 0, peakKibibytes = 0;
  if (!(report >> tag >> painted >> peakKibibytes) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string(command.argv[0]) + " did not report its first paint and exit");
  return {static_cast<double>(painted - start) / 1e6, static_cast<double>(peakKibibytes) / 1024.0};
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
