#pragma once
// One file of Pixlotte's batch: decoded, resized to the target width or height
// keeping its proportions, and written in its own format (chosen by the format
// code of its contents, never by its name) under the output path.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace kav {

struct TNewSize {
  int width = 0;
  int height = 0;
  bool operator==(const TNewSize&) const = default;
};

// The fitted size, rounded halves to even; nothing when skipping enlargement
// and the fitted side is smaller than `size`.
std::optional<TNewSize> FittedSize(int width, int height, int size, bool fitWidth, bool skipEnlarging);

class TImageChange {
 public:
  static constexpr int DefaultQuality = 75;  // JPEG and WebP outputs

  enum class Outcome { Written, Missing, NotAnImage, Skipped, Exists, Unsupported, Failed, SameName, IsSource };

  void SetSize(int size) {
    if (size > 0) size_ = size;
  }
  int Size() const { return size_; }
  void SetQuality(int quality) { quality_ = std::clamp(quality, 1, 100); }
  int Quality() const { return quality_; }

  Outcome Convert(const std::filesystem::path& source, const std::filesystem::path& output, bool fitWidth,
                  bool skipEnlarging, bool overwrite);
  const std::filesystem::path& OutputPath() const { return outputPath_; }

  // A few words on why the last conversion failed.
  static const char* Describe(Outcome outcome);

 private:
  int size_ = 10;
  int quality_ = DefaultQuality;
  std::filesystem::path outputPath_;
};

// The size field's rule for typed text: 10 to 4000, odd texts read as the Part's
// table says (0123 → 10, -50 → 10, +700 → 700, 12+3 → 12, 99999 → 4000).
int NormaliseSize(const std::string& text);

}  // namespace kav
