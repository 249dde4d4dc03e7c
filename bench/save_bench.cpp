// Saving a large bank, the save rows of the speed table, each against its references measured in
// the same run (interleaved rounds, medians):
// - save as 2.01 against a plain copy of the file through a 1 MiB buffer (keep at most that)
//   and against `cp`, which copies inside the kernel (no slower than it);
// - save as 2.04 of the same 16-bit bank against the same copy (at most 1.5x: its output is
//   1.5x the source), and a 2.04 bank saved again as 2.04 (its low bytes are read too);
// - since a save forces its file to disk before renaming it into place (fsync), both references
//   are also timed with an fsync of their target at the end: the like-for-like figures; and the
//   plain copy once more as a save writes: its write-back started every 8 MiB on the way, then
//   the fsync (the least this disk takes to get the bytes to stable storage);
// - the floor: the copy made by the system itself (copy_file_range, as `cp` makes it) in this
//   process, without and with the save's write-back and fsync; a save copies the sample data so
//   and cannot take less;
// - all of it twice: in the temporary directory (on disk) and in /dev/shm (in memory, where
//   fsync costs nothing and the references compare with the save's own work alone);
// - the peak memory of a save: a new process that loads and saves (probe_save) against one that
//   only loads (probe_load).
//
//   bash scripts/bench.sh save        (or build-bench/bench/bench_save other.sf2)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "tarvo.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRuns = 9;

// A save of a bank freshly loaded from `from` (the load is not timed); milliseconds.
double saveMs(const std::string &from, const std::string &to, std::uint32_t version) {
  SFBankHandle bank = nullptr;
  if (sfOpen(from.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
    std::printf("%s does not load\n", from.c_str());
    std::exit(1);
  }
  std::filesystem::remove(to);
  ::sync();
  const auto start = bench::Clock::now();
  const SFErr err = sfSaveAsToOrg(bank, to.c_str(), 1, version);
  const double ms = bench::msSince(start);
  (void)sfRelease(bank);
  if (err != SF_OK) {
    std::printf("save failed with %u\n", err);
    std::exit(1);
  }
  return ms;
}

// `cp` in a new process, started as the copy is: no target, everything written back; with
// `durable`, then an fsync of its target.
double cpMs(const std::string &from, const std::string &to, bool durable) {
  std::filesystem::remove(to);
  ::sync();
  const double ms = bench::runChild({"/bin/cp", from, to}).ms;
  return durable ? ms + bench::fsyncMs(to) : ms;
}
// Every row with its references, the files written in `dir`.
void measure(const std::string &bankPath, const std::filesystem::path &dir, const char *where) {
  const std::string copy = (dir / "copy.sf2").string();
  const std::string a = (dir / "a.sf2").string();
  const std::string b = (dir / "b.sf2").string();
  const std::string c = (dir / "c.sf2").string();
  // Every kind takes its turn in each round, so that all see the same state of the machine.
  std::vector<double> copyMs, cpTimes, copySyncMs, cpSyncMs, earlyMs, floorMs, floorSyncMs, v201,
      v204, deep204;
  for (int run = 0; run < kRuns; ++run) {
    copyMs.push_back(bench::plainCopyMs(bankPath, copy));
    floorMs.push_back(bench::systemCopyMs(bankPath, copy, false));
    floorSyncMs.push_back(bench::systemCopyMs(bankPath, copy, true));
    cpTimes.push_back(cpMs(bankPath, copy, false));
    copySyncMs.push_back(bench::plainCopyMs(bankPath, copy, UINT64_MAX, true));
    earlyMs.push_back(bench::plainCopyMs(bankPath, copy, UINT64_MAX, true, 8u << 20));
    cpSyncMs.push_back(cpMs(bankPath, copy, true));
    v201.push_back(saveMs(bankPath, a, SF_SAVE_VERSION_201));
    v204.push_back(saveMs(bankPath, b, SF_SAVE_VERSION_204));
    // The 2.04 file saved again as 2.04: its points are 24-bit, low bytes are read too.
    deep204.push_back(saveMs(b, c, SF_SAVE_VERSION_204));
  }
  const double copyMedian = bench::median(copyMs);
  const double cpMedian = bench::median(cpTimes);
  const double copySync = bench::median(copySyncMs);
  const double cpSync = bench::median(cpSyncMs);
  const double early = bench::median(earlyMs);
  const double floor = bench::median(floorMs);
  const double floorSync = bench::median(floorSyncMs);
  std::printf("%s: bank %s, %.1f MB; medians of %d interleaved rounds\n", where, bankPath.c_str(),
              double(std::filesystem::file_size(bankPath)) / 1e6, kRuns);
  std::printf("  %-44s %9.1f ms\n", "plain copy (1 MiB buffer)", copyMedian);
  std::printf("  %-44s %9.1f ms\n", "cp (a new process)", cpMedian);
  std::printf("  %-44s %9.1f ms\n", "copy by the system (the floor)", floor);
  std::printf("  %-44s %9.1f ms\n", "plain copy, then fsync", copySync);
  std::printf("  %-44s %9.1f ms\n", "cp, then fsync", cpSync);
  std::printf("  %-44s %9.1f ms\n", "plain copy, early write-back, fsync", early);
  std::printf("  %-44s %9.1f ms\n", "copy by the system, early write-back, fsync", floorSync);
  auto row = [&](const char *what, const std::vector<double> &ms) {
    const double m = bench::median(ms);
    std::printf(
        "  %-26s %9.1f ms: %.2fx the copy, %.2fx cp, %.2fx the floor; like for like (the "
        "references with fsync): %.2fx the copy, %.2fx cp, %.2fx the copy with early "
        "write-back, %.2fx the floor\n",
        what, m, m / copyMedian, m / cpMedian, m / floor, m / copySync, m / cpSync, m / early,
        m / floorSync);
    return m;
  };
  const double s201 = row("save as 2.01", v201);
  const double s204 = row("save as 2.04", v204);
  row("2.04 bank saved as 2.04", deep204);
  std::printf(
      "  goals: 2.01 at most the copy and cp: %s (like for like: %s); 2.04 at most 1.5x the "
      "copy: %s (like for like: %s)\n",
      s201 <= copyMedian && s201 <= cpMedian ? "met" : "NOT met",
      s201 <= copySync && s201 <= cpSync ? "met" : "NOT met",
      s204 <= 1.5 * copyMedian ? "met" : "NOT met", s204 <= 1.5 * copySync ? "met" : "NOT met");
  for (const std::string &f : {copy, a, b, c}) std::filesystem::remove(f);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bankPath = argc > 1 ? argv[1] : kDefaultBank;
  if (!std::filesystem::exists(bankPath)) {
    std::printf("%s not found: nothing to measure\n", bankPath.c_str());
    return 0;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvo-save-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string a = (dir / "a.sf2").string();
  const std::string b = (dir / "b.sf2").string();

  // Peak memory first, while this process is small (see runChild): the probes' maxrss.
  const std::string load = bench::probePath(argv[0], "probe_load");
  const std::string save = bench::probePath(argv[0], "probe_save");
  std::vector<double> loadKiB, save201KiB, save204KiB;
  for (int i = 0; i < 3; ++i) {
    loadKiB.push_back(static_cast<double>(bench::runChild({load, bankPath, "1"}).maxRssKiB));
    save201KiB.push_back(
        static_cast<double>(bench::runChild({save, bankPath, a, "201"}).maxRssKiB));
    save204KiB.push_back(
        static_cast<double>(bench::runChild({save, bankPath, b, "204"}).maxRssKiB));
  }

  measure(bankPath, dir, ("on disk (the temporary directory " + dir.string() + ")").c_str());
  // On a file system in memory nothing is written to a disk and fsync costs nothing: what is
  // left is the cost of moving the bytes, the engine's own work against the copies'.
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm)) {
    const std::filesystem::path memDir = shm / ("tarvo-save-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(memDir);
    const std::string memBank = (memDir / "source.sf2").string();
    std::filesystem::copy_file(bankPath, memBank);
    measure(memBank, memDir, ("in memory (" + memDir.string() + ")").c_str());
    std::filesystem::remove_all(memDir);
  }
  std::filesystem::remove_all(dir);

  const double loaded = bench::median(loadKiB);
  std::printf(
      "peak memory: a process loading the bank %.2f MiB; loading and saving it as 2.01 %.2f "
      "MiB (%+.2f), as 2.04 %.2f MiB (%+.2f)\n",
      loaded / 1024, bench::median(save201KiB) / 1024, (bench::median(save201KiB) - loaded) / 1024,
      bench::median(save204KiB) / 1024, (bench::median(save204KiB) - loaded) / 1024);
  return 0;
}
