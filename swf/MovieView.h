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

struct TMovieView {
  int stageWidth = 0, stageHeight = 0;  // pixels
  uint32_t background = 0xFFFFFF;       // 0xRRGGBB
  double frameRate = 12;
  bool inSprite = false;                // the pictures play inside a placed sprite
  double left = 0, top = 0, width = 0, height = 0;  // where the pictures lie on the stage, pixels
  std::vector<uint16_t> frames;         // the picture each frame shows, in order
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> pictures;  // picture id and its JPEG bytes
  const std::vector<uint8_t>* Picture(uint16_t id) const;
};

// False with the reason for a file that is no movie, or one that shows no picture.
bool ReadMovieView(const std::vector<uint8_t>& bytes, TMovieView& out, std::string& error);

}  // namespace kav
