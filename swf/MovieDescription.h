#pragma once
// What a data file says of itself beyond its frames, for the viewers of ours:
// how many frames it has and in how many rows they turn, as "key value" lines
// after a first line naming the format. It travels in a metadata tag, which
// SWF players skip, so the file still plays as a plain frame sequence. Lines
// a reader does not know are skipped, so later keys (points on a frame, zoom
// sources) do not break readers of today.
#include <optional>
#include <string>

#include "swf/SwfRecords.h"

namespace kav {

struct TMovieDescription {
  static constexpr const char* Format = "kavelin-movie 1";
  int frames = 0;
  int rows = 1;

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
