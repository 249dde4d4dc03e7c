// sfSmplLink and sfSmplUnLink: making and undoing a stereo pair.
#include "samples/sample_list.h"
#include "tarvo/samples.h"

using namespace tarvo;

extern "C" SFErr sfSmplLink(SFBankHandle bank, SFSmplHandle left, SFSmplHandle right) {
  if (left == right) return SF_ERR_SMPL_SAME;
  // A sample has at most one partner, so an existing pair must be unlinked before either half is
  // linked again.
  if (left->linked != nullptr || right->linked != nullptr) return SF_ERR_SMPL_LINK;
  if (!sampleInBank(bank, left) || !sampleInBank(bank, right)) return SF_ERR_SMPL_NOT_FOUND;
  // Changes start only after every check has passed, so a refused call alters neither sample.
  sampleSetChannel(left, kSampleLeft);
  sampleSetChannel(right, kSampleRight);
  left->linked = right;
  right->linked = left;
  return SF_OK;
}

extern "C" SFErr sfSmplUnLink(SFSmplHandle a, SFSmplHandle b) {
  if (a == b) return SF_ERR_SMPL_SAME;
  // Both pointers must agree; the halves may come in either order.
  if (a->linked != b || b->linked != a) return SF_ERR_SMPL_LINK;
  a->linked = nullptr;
  b->linked = nullptr;
  sampleSetChannel(a, kSampleMono);
  sampleSetChannel(b, kSampleMono);
  return SF_OK;
}
