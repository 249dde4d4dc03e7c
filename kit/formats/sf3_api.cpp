// The exported calls of kit_formats.h.
#include <string>

#include "common/guard.h"
#include "tarvo/kit_formats.h"

#if defined(TARVO_KIT_SNDFILE)
#include "formats/format_errors.h"
#include "formats/sf3_convert.h"
#include "formats/sfbk_layout.h"
#endif

namespace tarvo::kit {
namespace {

#if defined(TARVO_KIT_SNDFILE)
// Offers the SoundFont version query and the two conversions as C calls that answer with a TKErr
// and, on failure, a message. A conversion call clears the message, enters guarded and hands its
// converter to `convert`, which checks the arguments, translates the options and maps a
// FormatError to a code. Without TARVO_KIT_SNDFILE the converters are not built in and the
// conversions answer TK_ERR_UNSUPPORTED.
ConvertOptions optionsFrom(const TKConvertOptions *given) {
  ConvertOptions options;
  options.quality = TK_SF3_DEFAULT_QUALITY;
  if (!given) return options;
  options.quality = given->quality;
  options.threads = given->threads;
  if (given->progress) {
    TKProgressFn fn = given->progress;
    void *context = given->context;
    // Copies the function pointer and context, so the closure does not refer back to the caller's
    // struct. The context moves to the front of the argument list here.
    options.progress = [fn, context](std::uint32_t done, std::uint32_t total) {
      fn(context, done, total);
    };
  }
  return options;
}

// Runs a conversion, turning its failure into a code and a message (the converters leave
// nothing at `out` when they fail).
template <class Convert>
TKErr convert(const char *in, const char *out, const TKConvertOptions *given, char **message,
              Convert run) {
  // Checked before the std::string copies below, which must not be built from a null pointer.
  if (!in || !out) return TK_ERR_ARGUMENT;
  // The size test comes first, so the fields after it are not read from a struct shorter than this
  // build's. A larger one is accepted, as are the qualities 0 and 10 themselves; null options mean
  // the defaults.
  if (given &&
      (given->size < sizeof(TKConvertOptions) || given->quality < 0 || given->quality > 10))
    return TK_ERR_ARGUMENT;
  ConvertOptions options = optionsFrom(given);
  try {
    run(std::string(in), std::string(out), options);
    return TK_OK;
  } catch (const FormatError &e) {
    // Catches FileError too, since it derives from FormatError. Other exceptions travel on to the
    // guarded call around this one.
    return conversionFailure(e, message);
  }
}
#endif

}  // namespace
}  // namespace tarvo::kit

using namespace tarvo::kit;

TK_API TKErr tkSoundFontVersion(const char *path, uint16_t *major, uint16_t *minor,
                                char **message) {
  // Cleared ahead of the argument check, so a failing call leaves zeros and a null message rather
  // than old values.
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (message) *message = nullptr;
  return guarded([&]() -> TKErr {
    if (!path || !major || !minor) return TK_ERR_ARGUMENT;
#if defined(TARVO_KIT_SNDFILE)
    try {
      soundFontVersion(path, major, minor);
      return TK_OK;
    } catch (const FormatError &e) {
      return conversionFailure(e, message);
    }
#else
    return TK_ERR_UNSUPPORTED;
#endif
  });
}

TK_API TKErr tkSf3ToSf2(const char *in, const char *out, const TKConvertOptions *options,
                        char **message) {
  // Done outside the guarded body, so the message is null in both builds unless a failure sets it.
  if (message) *message = nullptr;
  return guarded([&]() -> TKErr {
#if defined(TARVO_KIT_SNDFILE)
    return convert(in, out, options, message, convertSf3ToSf2);
#else
    (void)in, (void)out, (void)options;
    return TK_ERR_UNSUPPORTED;
#endif
  });
}

TK_API TKErr tkSf2ToSf3(const char *in, const char *out, const TKConvertOptions *options,
                        char **message) {
  if (message) *message = nullptr;
  return guarded([&]() -> TKErr {
#if defined(TARVO_KIT_SNDFILE)
    return convert(in, out, options, message, convertSf2ToSf3);
#else
    (void)in, (void)out, (void)options;
    return TK_ERR_UNSUPPORTED;
#endif
  });
}
