#include "swf/MovieDescription.h"

#include <charconv>
#include <sstream>

namespace kav {

namespace {

// A whole decimal number in 1..1000000, nothing else on the value.
std::optional<int> Count(const std::string& value) {
  if (value.empty() || value[0] < '1' || value[0] > '9') return std::nullopt;  // no sign, no leading zero
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 1000000) return std::nullopt;
  return n;
}

}  // namespace

std::string TMovieDescription::Text() const {
  return std::string(Format) + "\nframes " + std::to_string(frames) + "\nrows " + std::to_string(rows) + "\n";
}

SwfTag TMovieDescription::Tag() const {
  const std::string text = Text();
  std::vector<uint8_t> body(text.begin(), text.end());
  body.push_back(0);  // a metadata tag holds one string
  return SwfTag::Of(SwfMetadata, std::move(body));
}

std::optional<TMovieDescription> TMovieDescription::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != Format) return std::nullopt;
  TMovieDescription d;
  bool counted = false;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "frames") {
      const auto n = Count(value);
      if (!n) return std::nullopt;
      d.frames = *n, counted = true;
    } else if (key == "rows") {
      const auto n = Count(value);
      if (!n) return std::nullopt;
      d.rows = *n;
    }
  }
  if (!counted) return std::nullopt;
  return d;
}

std::optional<TMovieDescription> TMovieDescription::Of(const std::vector<SwfTag>& tags) {
  for (const SwfTag& tag : tags) {
    if (tag.code != SwfMetadata) continue;
    std::string text(tag.body.begin(), tag.body.end());
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (auto d = Parse(text)) return d;
  }
  return std::nullopt;
}

int TMovieDescription::RowsFor(const std::optional<TMovieDescription>& d, int shownFrames) {
  if (!d || d->frames != shownFrames || d->rows > shownFrames || shownFrames % d->rows != 0) return 1;
  return d->rows;
}

}  // namespace kav
