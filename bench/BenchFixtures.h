#pragma once
#include <filesystem>

namespace kav::bench {

// A folder for generated inputs, made once per process and removed at exit.
const std::filesystem::path& WorkFolder();
// A photo-like JPEG (smooth gradients with detail) of the given size, made once.
std::filesystem::path PhotoJpeg(int width, int height, int quality = 90);

}  // namespace kav::bench
