#pragma once
// What a movie of the kinds this program writes shows, read as a player would
// show it: the stage and its colour, and each frame's picture on top with the
// place it has on the stage. The pictures play on the main timeline (a PC data
// file) or in a sprite a template places (a phone movie); the timeline that
// shows the most pictures is the movie's.
#include <cstdint>
#include <string>
#include <vector>

namespace kav {

// A shape's outline on the stage: its points in pixels, drawn filled and/or
// stroked (curves come as their end points).
struct TOutline {
  std::vector<std::pair<double, double>> points;
  bool filled = false;
  uint32_t fill = 0;  // 0xRRGGBB
  double lineWidth = 0;  // pixels; 0 for no line
  uint32_t line = 0;
};

// A shape placed on the main timeline, in its depth's order.
struct TStageShape {
  int depth = 0;
  std::vector<TOutline> outlines;
};

struct TMovieView {
  int stageWidth = 0, stageHeight = 0;  // pixels
  uint32_t background = 0xFFFFFF;       // 0xRRGGBB
  double frameRate = 12;
  bool inSprite = false;                // the pictures play inside a placed sprite
  double left = 0, top = 0, width = 0, height = 0;  // where the pictures lie on the stage, pixels
  std::vector<uint16_t> frames;         // the picture each frame shows, in order
  int rows = 1;                         // the rows the frames turn in, as the file describes them
  // The stage's own shapes of solid colour (a template's screen and marks) as
  // the first frame places them, and the depth the pictures play at among them.
  std::vector<TStageShape> shapes;
  int pictureDepth = 0;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> pictures;  // picture id and its JPEG bytes
  const std::vector<uint8_t>* Picture(uint16_t id) const;
};

// False with the reason for a file that is no movie, or one that shows no picture.
bool ReadMovieView(const std::vector<uint8_t>& bytes, TMovieView& out, std::string& error);

}  // namespace kav
