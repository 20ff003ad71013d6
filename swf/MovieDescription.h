#pragma once
// What a data file says of itself beyond its frames, for the viewers of ours:
// how many frames it has and in how many rows they turn, as "key value" lines
// after a first line naming the format. It travels in a metadata tag, which
// SWF players skip, so the file still plays as a plain frame sequence. Lines
// a reader does not know are skipped, so later keys (points on a frame, zoom
// sources) do not break readers of today.
#include <optional>
#include <string>
#include <vector>

#include "swf/SwfRecords.h"

namespace kav {

// A labelled point that follows the product: where it is on each frame it
// shows on (frames in the movie's order; ten-thousandths of the frame's width
// and height from its top left). A frame not listed does not show it.
struct TFramePoint {
  int frame = 0;
  int x = 0, y = 0;
  bool operator==(const TFramePoint&) const = default;
};
struct TDescribedHotspot {
  std::string label;  // one line
  std::string link;   // empty, or an address a page may open
  std::vector<TFramePoint> points;
  bool operator==(const TDescribedHotspot&) const = default;
};

// Deep zoom: every frame's tiled pyramid beside the page,
// FOLDER/fNNN_files/LEVEL/COL_ROW.jpg (NNN the frame from 000, level 0 one
// pixel, the last level `width` × `height`), tiles of `tile` pixels sharing
// `overlap` pixels with their neighbours.
struct TZoomTiles {
  int width = 0, height = 0;
  int tile = 254, overlap = 1;
  std::string folder;  // a plain name
  bool operator==(const TZoomTiles&) const = default;
};

// The lines of hotspots and zoom tiles, the same in a data file's description
// and in a page set's description of its picture frames: "hotspot LABEL"
// starts a hotspot, "hotspot-link URL" and "hotspot-points F:X:Y;…" belong to
// the last one; "zoom-tiles W H TILE OVERLAP FOLDER" names the pyramids.
std::string ExtraLines(const std::vector<TDescribedHotspot>& spots, const std::optional<TZoomTiles>& zoom);
// Takes one such line; false for a key of another kind. Points of frames past
// `frames`, or not of that form, leave the hotspot none; a zoom line not of
// its form is no zoom.
bool ReadExtraLine(const std::string& key, const std::string& value, int frames,
                   std::vector<TDescribedHotspot>& spots, std::optional<TZoomTiles>& zoom);

struct TMovieDescription {
  static constexpr const char* Format = "kavelin-movie 1";
  int frames = 0;
  int rows = 1;
  std::vector<TDescribedHotspot> hotspots;
  std::optional<TZoomTiles> zoom;

  std::string Text() const;
  // The metadata tag that carries it.
  SwfTag Tag() const;
  // Nothing for a text of another format or without a frame count.
  static std::optional<TMovieDescription> Parse(const std::string& text);
  // The description a movie's tags carry, when one of them does.
  static std::optional<TMovieDescription> Of(const std::vector<SwfTag>& tags);
  // The rows the frames turn in: the description's when it holds for the
  // frames the movie shows (the same count, rows that divide it), else one.
  static int RowsFor(const std::optional<TMovieDescription>& description, int shownFrames);
};

}  // namespace kav
