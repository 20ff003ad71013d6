#pragma once
// Writing a video of frames through FFmpeg's libraries: H.264 in MP4 (yuv420p,
// the index at the front so a page can play it while it downloads) or VP9 in
// WebM, at a constant frame rate. The size is made even, as both codecs need.
// The file is written beside the target and put in place at the end, so a
// failure or a cancel leaves no half video under the target's name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/Bitmap24.h"

namespace kav {

enum class TVideoCodec { H264, Vp9 };

// The codec a target's extension asks for: .mp4 H.264, .webm VP9; none for another.
bool VideoCodecFor(const std::filesystem::path& target, TVideoCodec& codec);

class TVideoFile {
 public:
  TVideoFile();
  ~TVideoFile();
  TVideoFile(const TVideoFile&) = delete;
  TVideoFile& operator=(const TVideoFile&) = delete;

  // Frames of width × height (each made even, one pixel less at most) at `fps`.
  // `quality` is the constant rate factor (lower is better; 0 takes the codec's usual one).
  bool Open(const std::filesystem::path& target, TVideoCodec codec, int width, int height, int fps, int quality,
            std::string& error);
  // One frame, of the size opened with.
  bool Write(const Bitmap24& frame, std::string& error);
  // Flushes the encoder, writes the index and puts the file in place.
  bool Finish(std::string& error);
  int Width() const;
  int Height() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace kav
