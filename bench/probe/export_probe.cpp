// Exports the samples of a bank as WAV files into a directory, as the WAV benchmark does: every
// sample (pairs as stereo files), or only the one at INDEX in the bank's list. The benchmark runs
// it as a new process to compare the peak memory of exporting a short and a very long sample.
//
//   probe_export BANK.sf2 DIR [INDEX]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../export_jobs.h"
#include "tarvo.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: probe_export BANK.sf2 DIR [INDEX]\n");
    return 2;
  }
  SFBankHandle bank = nullptr;
  if (sfOpen(argv[1], &bank) != SF_OK || sfLoadFile(bank) != SF_OK) return 1;
  std::vector<std::uint64_t> sizes;
  const std::vector<bench::ExportJob> jobs = bench::exportJobs(bank, &sizes);
  const long only = argc > 3 ? std::atol(argv[3]) : -1;
  int status = 0;
  for (std::size_t i = 0; i < jobs.size() && status == 0; ++i) {
    if (only >= 0 && static_cast<std::size_t>(only) != i) continue;
    const std::string out = std::string(argv[2]) + "/" + std::to_string(i) + ".wav";
    const SFErr err = jobs[i].pair ? sfSPSmplExport2Wave(bank, jobs[i].sample, out.c_str())
                                   : sfSmplExport2Wave(bank, jobs[i].sample, out.c_str());
    if (err != SF_OK) status = 1;
  }
  (void)sfRelease(bank);
  return status;
}
