// The frame every conversion of a bank's sample data shares: the source's layout and sample
// headers, and the output written as the source with only the sample data, the sample headers
// and the version replaced.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/sample_header.h"
#include "formats/sf3_convert.h"
#include "formats/sfbk_layout.h"

namespace tarvo::kit {

class SampleConversion {
 public:
  // Opens `inPath`, which must state version `fromMajor`, and starts `outPath` with the INFO
  // list (ifil set to toMajor.toMinor) and an open smpl chunk. Throws FormatError.
  SampleConversion(const std::string &inPath, const std::string &outPath, std::uint16_t fromMajor,
                   std::uint16_t toMajor, std::uint16_t toMinor);

  const SfbkLayout &layout() const { return layout_; }
  // Every sample header, the terminal record last; write() changes them in place.
  std::vector<SampleHeader> &headers() { return headers_; }
  std::size_t samples() const { return headers_.size() - 1; }
  RiffWriter &out() { return out_; }
  // Bytes of smpl written so far.
  std::uint64_t smplWritten() const { return out_.position() - smplStart_; }

  // code(i, source) for every sample on the processors, each worker with its own stream of the
  // source; write(i) in sample order on the calling thread, then the progress call.
  void run(const ConvertOptions &options,
           const std::function<void(std::size_t, std::istream &)> &code,
           const std::function<void(std::size_t)> &write);

  // Closes smpl and sdta and writes pdta: the sample headers as they are now, every other record
  // chunk as it stands (terminal records without a name named, with `nameTerminals`).
  void finish(bool nameTerminals);

 private:
  std::string inPath_;
  std::ifstream in_;
  SfbkLayout layout_;
  std::vector<SampleHeader> headers_;
  RiffWriter out_;
  std::uint64_t smplStart_ = 0;
};

}  // namespace tarvo::kit
