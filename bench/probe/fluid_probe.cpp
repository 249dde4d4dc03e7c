// FluidSynth's own loader reading the same bank's headers (dynamic sample loading: the sample
// data is not read), then unloading it, ROUNDS times (default 1): the reference of the load
// benchmark's fresh-process row. ROUNDS 0 makes the synthesizer and loads nothing. With
// "samples" it loads every sample too (decoding a SoundFont 3 bank's streams): the reference of
// the SoundFont 3 benchmark.
//
//   probe_fluid BANK.sf2 [ROUNDS [samples]]
#include <fluidsynth.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void quiet(int, const char *, void *) {}
}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: probe_fluid BANK.sf2 [ROUNDS [samples]]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, quiet, nullptr);
  }
  fluid_settings_t *settings = new_fluid_settings();
  const bool samples = argc > 3 && std::string(argv[3]) == "samples";
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", samples ? 0 : 1);
  fluid_synth_t *synth = new_fluid_synth(settings);
  int status = 0;
  for (int i = 0; i < rounds && status == 0; ++i) {
    const int id = fluid_synth_sfload(synth, argv[1], 0);
    if (id == FLUID_FAILED) {
      status = 1;
    } else {
      fluid_synth_sfunload(synth, id, 0);
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return status;
}
