// libFuzzer target: reading, combining and seeing what a movie shows must end
// on any input without reading past it. The first byte chooses where the input
// splits into the template and the movie; the combined result is read as the
// phone preview reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "swf/MovieView.h"
#include "swf/SwfCombine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t split = 1 + (size - 1) * data[0] / 255;
  const std::vector<uint8_t> templ(data + 1, data + split), movie(data + split, data + size);
  std::vector<uint8_t> out;
  std::string error;
  kav::SwfFile file;
  kav::ReadSwf(templ, file, error);
  kav::TMovieView view;
  kav::ReadMovieView(templ, view, error);
  if (kav::CombineSwf(templ, "loadRect_mc", movie, out, error)) kav::ReadMovieView(out, view, error);
  return 0;
}
