// The shared frame of the SoundFont 3 conversions.
#include "formats/sample_conversion.h"

#include "formats/sample_batches.h"

namespace tarvo::kit {

namespace {

// The minor version is not checked; it only appears in the message.
SfbkLayout openVersion(const std::string &path, std::ifstream *in, std::uint16_t major) {
  SfbkLayout layout = openSfbk(path, in);
  if (layout.major != major)
    throw FormatError("not a SoundFont " + std::to_string(major) + " bank (version " +
                      std::to_string(layout.major) + "." + std::to_string(layout.minor) + ")");
  return layout;
}

}  // namespace

// The initializers depend on the order in which the members are declared: in_ must exist before
// layout_ opens it, and headers_ is read through both. out_ comes last, so a source that cannot be
// parsed leaves the output path untouched.
SampleConversion::SampleConversion(const std::string &inPath, const std::string &outPath,
                                   std::uint16_t fromMajor, std::uint16_t toMajor,
                                   std::uint16_t toMinor)
    : inPath_(inPath),
      layout_(openVersion(inPath, &in_, fromMajor)),
      headers_(parseSampleHeaders(readWindow(in_, layout_.pdtaChunk("shdr")->body))),
      out_(outPath) {
  out_.open("RIFF", "sfbk");
  writeInfoList(in_, layout_, toMajor, toMinor, &out_);
  out_.open("LIST", "sdta");
  out_.open("smpl");
  smplStart_ = out_.position();
}

void SampleConversion::run(const ConvertOptions &options,
                           const std::function<void(std::size_t, std::istream &)> &code,
                           const std::function<void(std::size_t)> &write) {
  const std::size_t count = samples();
  // Progress follows write(i) on the calling thread, so the count it reports covers samples
  // already handed to write: the first call says 1.
  runPipelined(count, conversionThreads(options.threads), inPath_, code, [&](std::size_t i) {
    write(i);
    if (options.progress)
      options.progress(static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(count));
  });
}

// Needs RIFF, sdta and smpl still open from the constructor, since the two closes go innermost
// first.
void SampleConversion::finish(bool nameTerminals) {
  out_.close();  // smpl, padded to an even size
  out_.close();  // sdta
  out_.open("LIST", "pdta");
  for (const SubChunk &c : layout_.pdta) {
    std::vector<std::uint8_t> body;
    if (c.id == "shdr") {
      // Rebuilt from headers_ because write() may have changed them; the chunk in the source still
      // has the old values.
      body.resize(headers_.size() * kShdrSize);
      for (std::size_t i = 0; i < headers_.size(); ++i) headers_[i].store(&body[i * kShdrSize]);
    } else {
      body = readWindow(in_, c.body);
    }
    if (nameTerminals) {
      if (c.id == "phdr") nameTerminalRecord(&body, 38, "EOP");
      if (c.id == "inst") nameTerminalRecord(&body, 22, "EOI");
      if (c.id == "shdr") nameTerminalRecord(&body, kShdrSize, "EOS");
    }
    out_.chunk(c.id.c_str(), body);
  }
  out_.finish();
}

}  // namespace tarvo::kit
