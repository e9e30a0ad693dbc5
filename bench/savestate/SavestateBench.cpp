// Times LoadSavestate and SaveSavestate against their raw-call baselines on a 2 KiB and a
// 1 GiB sparse file and a compressed savestate of FCEUX, RetroArch (Nestopia and QuickNES
// cores), Mednafen and Mesen 2, and the worst savestate within the bounds against one second;
// checks that a load of a plain file reads only its header and the party table, and prints
// the ratios. Extra arguments go to Google Benchmark (e.g.
// --benchmark_repetitions=30).

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "RatioTable.h"
#include "RawBaseline.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"
#include "savestate/formats/Format.h"

namespace bench {
namespace {

// Keeps the median real time, in microseconds, of every benchmark run with repetitions.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.str()] = run.GetAdjustedRealTime();
  }
  bool Has(const std::string& name) const { return medians_.count(name) != 0; }
  // A row comparing two benchmarks; none when either did not run (--benchmark_filter).
  std::optional<RatioRow> Row(const std::string& measure, const std::string& name, const std::string& baseline,
                              double target) const {
    if (!medians_.count(name) || !medians_.count(baseline)) return std::nullopt;
    return RatioRow{measure, medians_.at(name), medians_.at(baseline), "us", target};
  }

  // A row comparing a benchmark with a fixed bound, in microseconds.
  std::optional<RatioRow> Bound(const std::string& measure, const std::string& name, double bound) const {
    if (!medians_.count(name)) return std::nullopt;
    return RatioRow{measure, medians_.at(name), bound, "us", 1.0};
  }

private:
  std::map<std::string, double> medians_;
};

void Register(const std::string& name, std::function<void()> work) {
  benchmark::RegisterBenchmark(name.c_str(), [work](benchmark::State& state) {
    for (auto _ : state) work();
  })->Unit(benchmark::kMicrosecond);
}

std::string LoadName(const BenchFile& file) { return "LoadSavestate, " + file.label; }
std::string SaveName(const BenchFile& file) { return "SaveSavestate, " + file.label; }
std::string Baseline(const std::string& name) { return name + " baseline"; }

void RegisterFor(const BenchFile& file, savestate::MemorySlotPanels& panels) {
  Register(LoadName(file), [&] { Process::LoadSavestate(file.path, panels); });
  Register(Baseline(LoadName(file)), [&] {
    Table table;
    if (file.codec) RawLoadDecoded(file, table);
    else RawLoad(file.path.c_str(), table);
    benchmark::DoNotOptimize(table);
  });
  Register(SaveName(file), [&] { Process::SaveSavestate(file.path, panels); });
  Register(Baseline(SaveName(file)), [&] {
    if (file.codec) RawSaveDecoded(file, PartyBytes());
    else RawSave(file.path.c_str(), PartyBytes());
  });
}

// Bytes this process has read through read-like system calls so far.
double BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Bytes that `work` reads, without what reading the counter itself reads.
double BytesReadBy(const std::function<void()>& work) {
  const double first = BytesReadSoFar();
  const double before = BytesReadSoFar();
  const double idle = before - first;
  work();
  return BytesReadSoFar() - before - idle;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  std::vector<char*> args{argv[0]};
  std::string defaults[] = {"--benchmark_repetitions=15", "--benchmark_min_time=0.05",
                            "--benchmark_enable_random_interleaving=true"};
  for (std::string& flag : defaults) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  const BenchFiles files;
  std::vector<const BenchFile*> all{&files.Small(), &files.Sparse()};
  for (const BenchFile& file : files.Compressed()) all.push_back(&file);
  // One set of panels per file, loaded first, so that each save writes the values it read.
  std::vector<savestate::MemorySlotPanels> panels(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    Process::LoadSavestate(all[i]->path, panels[i]);
    RegisterFor(*all[i], panels[i]);
  }

  // The worst file, against the second that no load or save may take.
  savestate::MemorySlotPanels worstPanels;
  Process::LoadSavestate(files.Worst().path, worstPanels);
  Register(LoadName(files.Worst()), [&] { Process::LoadSavestate(files.Worst().path, worstPanels); });
  Register(SaveName(files.Worst()), [&] { Process::SaveSavestate(files.Worst().path, worstPanels); });

  MedianCollector medians;
  benchmark::RunSpecifiedBenchmarks(&medians);
  benchmark::Shutdown();

  std::vector<std::optional<RatioRow>> rows;
  for (const BenchFile* file : all)
    for (const std::string& name : {LoadName(*file), SaveName(*file)})
      rows.push_back(medians.Row(name, name, Baseline(name), 1.5));
  constexpr double OneSecond = 1e6;
  for (const std::string& name : {LoadName(files.Worst()), SaveName(files.Worst())})
    rows.push_back(medians.Bound(name + " / 1 s", name, OneSecond));
  for (const auto& name : {LoadName, SaveName})
    rows.push_back(medians.Row(name(files.Sparse()) + " / " + files.Small().label, name(files.Sparse()),
                               name(files.Small()), 1.1));
  savestate::MemorySlotPanels sparsePanels;
  rows.push_back(RatioRow{"Bytes read by a load, " + files.Sparse().label,
                          BytesReadBy([&] { Process::LoadSavestate(files.Sparse().path, sparsePanels); }),
                          savestate::ClaimSize + savestate::TableSpan, "B", 1.0});

  bool met = true;
  for (const auto& row : rows)
    if (row) met = PrintRow(*row) && met;
  return met ? TargetsMet : TargetMissed;
}
