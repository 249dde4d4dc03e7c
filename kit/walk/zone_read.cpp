// The exported zone reads: a layer's or a split's ranges, target and generators in one call,
// written once for both through the engine's Layer/Split calls.
#include <cstring>

#include "tarvo.h"
#include "tarvo/kit.h"

namespace {

// The engine calls that differ between a layer and a split. The tables below fill it by position,
// and keyRange and velRange, like firstGen and nextGen, share a type, so swapping two of them
// would still compile.
template <class Zone, class Target>
struct ZoneCalls {
  SFErr (*keyRange)(Zone, SFGenRec *);
  SFErr (*velRange)(Zone, SFGenRec *);
  SFErr (*target)(Zone, Target *);
  SFErr noTarget;  // the target code of the global zone
  SFErr (*firstGen)(Zone, SFGenRec *);
  SFErr (*nextGen)(Zone, SFGenRec *);
};

// Gathers the result in `out` and copies it to `*read` only at the end, so a failure once `read`
// is known not to be null leaves `*read` zeroed, though `gens` may already hold some records.
template <class Zone, class Target>
TKErr readZone(Zone zone, TKZoneRead *read, SFGenRec *gens, uint32_t capacity,
               const ZoneCalls<Zone, Target> &calls) {
  if (read == nullptr) return TK_ERR_ARGUMENT;
  std::memset(read, 0, sizeof *read);
  if (zone == nullptr || (gens == nullptr && capacity != 0)) return TK_ERR_ARGUMENT;
  TKZoneRead out{};
  SFErr err = calls.keyRange(zone, &out.keyRange);
  if (err == SF_OK) err = calls.velRange(zone, &out.velRange);
  if (err != SF_OK) return err;
  Target target = nullptr;
  err = calls.target(zone, &target);
  if (err == SF_OK) {
    out.target = target;
  } else if (err != calls.noTarget) {
    return err;
  }
  SFGenRec gen{};
  err = calls.firstGen(zone, &gen);
  // A zone without generators has its own code; treating it as the end of the list skips the loop
  // and succeeds with a count of 0.
  if (err == SF_ERR_GEN_NOT_FOUND) err = SF_ERR_GEN_END;
  while (err == SF_OK) {
    // Counting goes on past the capacity: with room for 2 and 5 generators, two are stored and
    // genCount is 5.
    if (out.genCount < capacity) gens[out.genCount] = gen;
    ++out.genCount;
    err = calls.nextGen(zone, &gen);
  }
  if (err != SF_ERR_GEN_END) return err;
  *read = out;
  return TK_OK;
}

}  // namespace

extern "C" {

TK_API TKErr tkLayerRead(SFLayerHandle layer, TKZoneRead *read, SFGenRec *gens, uint32_t capacity) {
  static const ZoneCalls<SFLayerHandle, SFInstrHandle> calls{
      sfLayerGetKeyRange,     sfLayerGetVelRange, sfLayerGetInstrument,
      SF_ERR_INSTR_NOT_FOUND, sfLayerGetFirstGen, sfLayerGetNextGen};
  return readZone(layer, read, gens, capacity, calls);
}

TK_API TKErr tkSplitRead(SFSplitHandle split, TKZoneRead *read, SFGenRec *gens, uint32_t capacity) {
  static const ZoneCalls<SFSplitHandle, SFSmplHandle> calls{
      sfSplitGetKeyRange,    sfSplitGetVelRange, sfSplitGetSample,
      SF_ERR_SMPL_NOT_FOUND, sfSplitGetFirstGen, sfSplitGetNextGen};
  return readZone(split, read, gens, capacity, calls);
}

}  // extern "C"
