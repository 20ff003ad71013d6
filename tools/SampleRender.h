#pragma once
// The sample turntable renderer, shared by the sample photos and the page designs.
#include <filesystem>

#include "common/Bitmap24.h"

// One view (0 to 35) of sample 0 (a gift box) or 1 (a can), `width` x `height` pixels.
kav::Bitmap24 RenderView(int sample, int view, int width, int height);

// Writes the page designs, their tiles, the preview page sets and the sample data
// file from the sources in `webDir` into the program folder.
int MakeDesigns(const std::filesystem::path& webDir, const std::filesystem::path& programDir);
