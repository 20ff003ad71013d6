/*
 * Writes and reads the short text a movie carries about itself: frame count, rows, hotspots and
 * zoom tiles. Text and Tag produce it; Of finds it among a movie's tags and hands it to Parse,
 * which passes keys other than frames and rows to ReadExtraLine. A bad frame or row count rejects
 * the whole description, while a bad hotspot or zoom value costs only that item. The order of
 * lines matters, since points are checked against the frame count read before them.
 */
#include "swf/MovieDescription.h"

#include <charconv>
#include <sstream>
#include <string_view>

namespace kav {

namespace {

// A whole decimal number in 1..1000000, nothing else on the value.
std::optional<int> Count(const std::string& value) {
  if (value.empty() || value[0] < '1' || value[0] > '9') return std::nullopt;  // no sign, no leading zero
  int n = 0;
  // from_chars stops at the first character that is no digit, so "12x" gives 12 with `end` short
  // of the value's end; a number too big for int sets `ec`.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 1000000) return std::nullopt;
  return n;
}

// A whole decimal number in 0..`most`, nothing else.
std::optional<int> Place(std::string_view value, int most) {
  // A lone 0 is fine, a padded 007 is not.
  if (value.empty() || (value.size() > 1 && value[0] == '0')) return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > most) return std::nullopt;
  return n;
}

// All or nothing: one malformed entry drops the whole list. "0:5000:2500;1:5100:2500" gives two
// points; a closing semicolon is accepted, an empty entry between two is not. With `frames` 0 the
// highest frame allowed is -1, so every entry fails.
std::optional<std::vector<TFramePoint>> Points(std::string_view text, int frames) {
  std::vector<TFramePoint> points;
  while (!text.empty()) {
    const size_t semi = text.find(';');
    const std::string_view entry = text.substr(0, semi);
    text = semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
    // When the first colon is missing, the second search starts at npos and finds nothing either.
    // A third colon ends up in y, where Place refuses it.
    const size_t a = entry.find(':'), b = entry.find(':', a == std::string_view::npos ? a : a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    const auto f = Place(entry.substr(0, a), frames - 1), x = Place(entry.substr(a + 1, b - a - 1), 10000),
               y = Place(entry.substr(b + 1), 10000);
    if (!f || !x || !y) return std::nullopt;
    points.push_back({*f, *x, *y});
  }
  return points;
}

// "W H TILE OVERLAP FOLDER": sizes of 1 to 100000, a tile of 16 to 4096 with
// less than half of it shared, a plain folder name.
std::optional<TZoomTiles> ZoomTiles(const std::string& value) {
  std::istringstream in(value);
  std::string w, h, t, o, folder, more;
  if (!(in >> w >> h >> t >> o >> folder) || (in >> more)) return std::nullopt;
  const auto width = Place(w, 100000), height = Place(h, 100000), tile = Place(t, 4096), overlap = Place(o, 4096);
  // With a tile of 16 an overlap of 7 passes (14 < 16) and 8 does not.
  if (!width || !height || !tile || !overlap || *width < 1 || *height < 1 || *tile < 16 || 2 * *overlap >= *tile)
    return std::nullopt;
  // No slash and no leading dot, so the name cannot lead to a parent or nested folder.
  if (folder.empty() || folder[0] == '.' ||
      folder.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos)
    return std::nullopt;
  return TZoomTiles{*width, *height, *tile, *overlap, folder};
}

}  // namespace

// Values are written unchecked: a line break in a label or link would start a new line, and a
// coordinate above 10000 would make the reader drop that hotspot's whole list.
std::string ExtraLines(const std::vector<TDescribedHotspot>& spots, const std::optional<TZoomTiles>& zoom) {
  std::string text;
  if (zoom)
    text += "zoom-tiles " + std::to_string(zoom->width) + " " + std::to_string(zoom->height) + " " +
            std::to_string(zoom->tile) + " " + std::to_string(zoom->overlap) + " " + zoom->folder + "\n";
  for (const TDescribedHotspot& spot : spots) {
    // The hotspot line goes first because the reader ties link and points to the latest hotspot.
    text += "hotspot " + spot.label + "\n";
    if (!spot.link.empty()) text += "hotspot-link " + spot.link + "\n";
    std::string points;
    for (const TFramePoint& p : spot.points)
      points += (points.empty() ? "" : ";") + std::to_string(p.frame) + ":" + std::to_string(p.x) + ":" + std::to_string(p.y);
    if (!points.empty()) text += "hotspot-points " + points + "\n";
  }
  return text;
}

// True means the key was known, not that the value was good. A repeated zoom, link or points line
// replaces the earlier one, even when the new value is malformed.
bool ReadExtraLine(const std::string& key, const std::string& value, int frames,
                   std::vector<TDescribedHotspot>& spots, std::optional<TZoomTiles>& zoom) {
  if (key == "zoom-tiles") {
    zoom = ZoomTiles(value);
    return true;
  }
  if (key == "hotspot") {
    spots.push_back({value, {}, {}});
    return true;
  }
  if (key != "hotspot-link" && key != "hotspot-points") return false;
  if (spots.empty()) return true;  // belongs to no hotspot
  if (key == "hotspot-link")
    spots.back().link = value;
  else
    spots.back().points = Points(value, frames).value_or(std::vector<TFramePoint>{});
  return true;
}

// frames precedes the hotspots because Parse needs the count to check their points.
std::string TMovieDescription::Text() const {
  return std::string(Format) + "\nframes " + std::to_string(frames) + "\nrows " + std::to_string(rows) + "\n" +
         ExtraLines(hotspots, zoom);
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
    // A line without a space has no value and is skipped; otherwise the value is all that follows
    // the first space, further spaces included.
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
    } else {
      // Until a frames line is read the limit is 0, so points standing before it are dropped.
      ReadExtraLine(key, value, counted ? d.frames : 0, d.hotspots, d.zoom);
    }
  }
  if (!counted) return std::nullopt;
  return d;
}

std::optional<TMovieDescription> TMovieDescription::Of(const std::vector<SwfTag>& tags) {
  for (const SwfTag& tag : tags) {
    if (tag.code != SwfMetadata) continue;
    std::string text(tag.body.begin(), tag.body.end());
    // Cuts at the terminator that Tag adds; a body without one is taken whole.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // Metadata of another kind fails on the first line and the search goes on, so the first tag
    // that parses wins.
    if (auto d = Parse(text)) return d;
  }
  return std::nullopt;
}

// For 72 shown frames, 3 rows are accepted, while 5 leave a remainder of 2 and fall back to 1.
// Parse lets no row count below 1 through, which the division relies on.
int TMovieDescription::RowsFor(const std::optional<TMovieDescription>& d, int shownFrames) {
  if (!d || d->frames != shownFrames || d->rows > shownFrames || shownFrames % d->rows != 0) return 1;
  return d->rows;
}

}  // namespace kav
