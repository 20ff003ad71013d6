#pragma once
#include <istream>

namespace kav {

struct TJpegSize {
  int Width = 0;
  int Height = 0;
};

// Picture size from the first SOF0 or SOF1 marker. 0 × 0 for a file that is
// no JPEG, has no such marker before its scan data (progressive, for example)
// or ends early. Never reads past the end; every step consumes input.
TJpegSize ReadJpegSize(std::istream& in);

}  // namespace kav
