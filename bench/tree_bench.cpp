// tarvo unpack and tarvo pack of a real bank (default FluidR3_GM) against the reference tools
// doing the same work, measured side by side in one run (best of several rounds each):
// - unpack against the `flac` command encoding the same sample data (the WAV files of every
//   sample, as `tarvo unpack --wav` writes them) at the same compression level (5, libsndfile's
//   default for FLAC);
// - pack against `flac -d` of the same FLAC files plus a plain copy of the bank;
// - split (one bank per preset) against `cp -r` of the same parts and one `sync`: at most 1.2x.
// It also prints the peak memory of unpack and pack for this bank and for a bank with far less
// sample data (TimGM6mb): memory must not grow with the sample data.
//
//   bash scripts/bench.sh tree       (or build-bench/bench/bench_tree other.sf2)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char *kSmallBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRuns = 3;

struct Run {
  double seconds;
  long maxRssKiB;
};

// Runs the program with `args`, its output thrown away; aborts when it fails.
Run run(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_tree: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  return {s, usage.ru_maxrss};
}

// The best of kRuns rounds of `prepare` (not timed) then `args`.
template <class Prepare>
Run best(const std::vector<std::string> &args, Prepare prepare) {
  Run b{1e30, 0};
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    const Run r = run(args);
    b.seconds = std::min(b.seconds, r.seconds);
    b.maxRssKiB = std::max(b.maxRssKiB, r.maxRssKiB);
  }
  return b;
}

std::vector<std::string> filesEndingIn(const fs::path &dir, const std::string &ext) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ext) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void report(const char *what, double ours, const char *refName, double ref) {
  std::printf("%-8s tarvo %7.3f s   %-28s %7.3f s   ratio %.2f\n", what, ours, refName, ref,
              ours / ref);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bank = argc > 1 ? argv[1] : kDefaultBank;
  const std::string tool = TARVO_TOOL;
  if (!fs::exists(bank)) {
    std::fprintf(stderr, "bench_tree: %s is not installed\n", bank.c_str());
    return 1;
  }
  const fs::path work =
      fs::temp_directory_path() / ("tarvo-bench-tree-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path tree = work / "tree", wavTree = work / "wavs", packed = work / "packed.sf2";
  ::setenv("TMP", work.c_str(), 1);

  // The same sample data as WAV files, for the reference encoder.
  run({tool, "unpack", bank, wavTree.string(), "--wav"});
  const std::vector<std::string> wavs = filesEndingIn(wavTree / "samples", ".wav");
  std::vector<std::string> encode = {"flac", "-5", "-s", "-f"};
  encode.insert(encode.end(), wavs.begin(), wavs.end());

  const Run unpack = best({tool, "unpack", bank, tree.string()}, [&] { fs::remove_all(tree); });
  const Run flacEncode = best(encode, [] {});
  report("unpack", unpack.seconds, "flac -5 (same samples)", flacEncode.seconds);

  std::vector<std::string> decode = {"flac", "-d", "-s", "-f",
                                     "--output-prefix=" + (work / "dec-").string()};
  for (const std::string &f : filesEndingIn(tree / "samples", ".flac")) decode.push_back(f);
  const Run pack =
      best({tool, "pack", tree.string(), packed.string()}, [&] { fs::remove(packed); });
  const Run flacDecode = best(decode, [] {});
  const Run copy =
      best({"cp", bank, (work / "copy.sf2").string()}, [&] { fs::remove(work / "copy.sf2"); });
  report("pack", pack.seconds, "flac -d + cp of the bank", flacDecode.seconds + copy.seconds);

  // Split against copying its parts: the same files written, and made durable by one sync.
  const fs::path parts = work / "parts", copied = work / "parts-copy";
  const Run split = best({tool, "split", bank, parts.string()}, [&] { fs::remove_all(parts); });
  const Run copyParts =
      best({"sh", "-c", "cp -r \"$0\" \"$1\" && sync", parts.string(), copied.string()},
           [&] { fs::remove_all(copied); });
  report("split", split.seconds, "cp -r of the parts + sync", copyParts.seconds);

  // Peak memory against a bank of far less sample data.
  const fs::path smallTree = work / "small", smallPacked = work / "small.sf2";
  const Run smallUnpack = run({tool, "unpack", kSmallBank, smallTree.string()});
  const Run smallPack = run({tool, "pack", smallTree.string(), smallPacked.string()});
  std::printf("memory   unpack %ld KiB (TimGM6mb: %ld KiB)   pack %ld KiB (TimGM6mb: %ld KiB)\n",
              unpack.maxRssKiB, smallUnpack.maxRssKiB, pack.maxRssKiB, smallPack.maxRssKiB);
  std::printf("sample data %s: %ju bytes; TimGM6mb: %ju bytes\n", bank.c_str(),
              static_cast<std::uintmax_t>(fs::file_size(bank)),
              static_cast<std::uintmax_t>(fs::file_size(kSmallBank)));
  fs::remove_all(work);
  return 0;
}
