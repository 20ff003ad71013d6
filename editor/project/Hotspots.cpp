/*
 * Works out where a labelled point lies on every photo from the few photos it was placed on, and
 * reads and writes those keys as text. HotspotPlaces sorts the keys into rows by photo name, then
 * RowPlaces treats each row as a closed turn: it fits an orbit if the keys allow, and spreads what
 * the orbit misses evenly between neighbouring keys. Keys name photos, while the text form uses
 * photo numbers, so writing and parsing need the matching photo list. The link and label checks
 * stand apart from this.
 */
#include "editor/project/Hotspots.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

#include <opencv2/core.hpp>

namespace kav {

const THotspotKey* THotspot::KeyOn(const std::string& photo) const {
  for (const THotspotKey& key : keys)
    if (key.photo == photo) return &key;
  return nullptr;
}

// Replacing in place keeps at most one key per photo, which KeyOn relies on when it returns the
// first match.
void THotspot::SetKey(THotspotKey key) {
  for (THotspotKey& k : keys)
    if (k.photo == key.photo) {
      k = std::move(key);
      return;
    }
  keys.push_back(std::move(key));
}

void THotspot::RemoveKey(const std::string& photo) {
  std::erase_if(keys, [&](const THotspotKey& k) { return k.photo == photo; });
}

namespace {

struct TRowKey {
  int at = 0;  // place in the row's turn
  const THotspotKey* key = nullptr;
};

// The last of the sorted `keys` at or before `p` going round the turn.
const TRowKey& KeyBefore(const std::vector<TRowKey>& keys, int p) {
  // With keys at 3 and 10, p = 5 finds the key at 3, while p = 1 lies before both and wraps to the
  // one at 10. The list must not be empty.
  auto it = std::upper_bound(keys.begin(), keys.end(), p, [](int v, const TRowKey& k) { return v < k.at; });
  return it == keys.begin() ? keys.back() : *(it - 1);
}

// Forward distance round a turn of `n` from `a` to `b`.
int Ahead(int a, int b, int n) { return ((b - a) % n + n) % n; }

// c + a·cos θ + b·sin θ through the keys, per axis; false when the keys leave
// a half turn open (the orbit would be a guess there).
bool FitOrbit(const std::vector<TRowKey>& shown, int n, cv::Mat& coeffs) {
  // Each axis has three unknowns, so fewer keys cannot fix the curve.
  if (shown.size() < 3) return false;
  // Checks every gap, including the one from the last key back to the first. For n = 12, keys at
  // 0, 4, 8 pass with gaps of 4; keys at 0, 2, 4 leave a gap of 8, and 16 > 12 refuses them.
  for (size_t i = 0; i < shown.size(); ++i)
    if (2 * Ahead(shown[i].at, shown[(i + 1) % shown.size()].at, n) > n) return false;
  // One line per key and two right-hand columns, x and y, solved together. More than three keys
  // give a least-squares fit that need not pass through them, hence the correction in RowPlaces.
  cv::Mat a(static_cast<int>(shown.size()), 3, CV_64F), b(static_cast<int>(shown.size()), 2, CV_64F);
  for (size_t i = 0; i < shown.size(); ++i) {
    const double t = 2 * std::numbers::pi * shown[i].at / n;
    const int r = static_cast<int>(i);
    a.at<double>(r, 0) = 1, a.at<double>(r, 1) = std::cos(t), a.at<double>(r, 2) = std::sin(t);
    b.at<double>(r, 0) = shown[i].key->x, b.at<double>(r, 1) = shown[i].key->y;
  }
  return cv::solve(a, b, coeffs, cv::DECOMP_SVD);
}

TSpotPlace OrbitAt(const cv::Mat& c, int p, int n) {
  const double t = 2 * std::numbers::pi * p / n;
  return {c.at<double>(0, 0) + c.at<double>(1, 0) * std::cos(t) + c.at<double>(2, 0) * std::sin(t),
          c.at<double>(0, 1) + c.at<double>(1, 1) * std::cos(t) + c.at<double>(2, 1) * std::sin(t)};
}

// The places of one row's turn of `n` photos from its keys (sorted by place).
std::vector<std::optional<TSpotPlace>> RowPlaces(const std::vector<TRowKey>& keys, int n) {
  std::vector<std::optional<TSpotPlace>> places(static_cast<size_t>(n));
  std::vector<TRowKey> shown;
  for (const TRowKey& k : keys)
    if (!k.key->hidden) shown.push_back(k);
  if (shown.empty()) return places;
  cv::Mat orbit;
  const bool orbits = FitOrbit(shown, n, orbit);
  // What the orbit misses at a key, so every key is met exactly.
  auto miss = [&](const TRowKey& k) {
    // Without an orbit the miss is the key's full position, so the same blend below becomes the
    // straight line.
    if (!orbits) return TSpotPlace{k.key->x, k.key->y};
    const TSpotPlace o = OrbitAt(orbit, k.at, n);
    return TSpotPlace{k.key->x - o.x, k.key->y - o.y};
  };
  for (int p = 0; p < n; ++p) {
    // Visibility is decided by all keys, but the position only by the shown ones, so a hidden key
    // ends a visible stretch without bending its path.
    if (KeyBefore(keys, p).key->hidden) continue;
    const TRowKey& a = KeyBefore(shown, p);
    auto next = std::upper_bound(shown.begin(), shown.end(), p, [](int v, const TRowKey& k) { return v < k.at; });
    const TRowKey& b = next == shown.end() ? shown.front() : *next;
    // With one shown key a and b are the same and span is 0; t must then be 0 to avoid dividing by
    // it.
    const int span = Ahead(a.at, b.at, n);
    // For keys at 10 and 2 in a turn of 12, span is 4; photo 0 is 2 ahead of the first, so t =
    // 0.5.
    const double t = span == 0 ? 0.0 : static_cast<double>(Ahead(a.at, p, n)) / span;
    const TSpotPlace ma = miss(a), mb = miss(b);
    TSpotPlace place{ma.x + (mb.x - ma.x) * t, ma.y + (mb.y - ma.y) * t};
    if (orbits) {
      const TSpotPlace o = OrbitAt(orbit, p, n);
      place.x += o.x, place.y += o.y;
    }
    places[static_cast<size_t>(p)] = place;
  }
  return places;
}

void AppendNumber(std::string& out, double v) {
  char buf[32];
  const double rounded = std::round(v * 100) / 100;
  // The comparison also catches negative zero, which would otherwise be written as "-0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded == 0 ? 0.0 : rounded);
  out.append(buf, ec == std::errc() ? end : buf);
}

std::optional<double> Number(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing text such as "12px", and from_chars accepts "inf" and "nan", so
  // finiteness is tested separately.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || std::abs(v) > 1e6)
    return std::nullopt;
  return v;
}

std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  // Empty parts are kept, so "3::5" gives three fields and cannot pass as a shorter entry.
  for (size_t at; (at = s.find(by, from)) != std::string_view::npos; from = at + 1) parts.push_back(s.substr(from, at - from));
  parts.push_back(s.substr(from));
  return parts;
}

}  // namespace

std::vector<std::optional<TSpotPlace>> HotspotPlaces(const THotspot& spot, const std::vector<TPhotoState>& photos,
                                                     int rowCount) {
  const int count = static_cast<int>(photos.size());
  std::vector<std::optional<TSpotPlace>> places(photos.size());
  // A row count that does not divide the photos falls back to one row: 12 photos in 3 rows give n
  // = 4, but 5 rows give a single turn of 12.
  const int rows = rowCount >= 1 && count % rowCount == 0 ? rowCount : 1;
  const int n = count / rows;
  if (n == 0) return places;
  std::map<std::string, int> place;
  for (int i = 0; i < count; ++i) place.emplace(photos[static_cast<size_t>(i)].name, i);
  std::vector<std::vector<TRowKey>> byRow(static_cast<size_t>(rows));
  for (const THotspotKey& key : spot.keys)
    if (auto it = place.find(key.photo); it != place.end())
      byRow[static_cast<size_t>(it->second / n)].push_back({it->second % n, &key});
  for (int r = 0; r < rows; ++r) {
    std::vector<TRowKey>& keys = byRow[static_cast<size_t>(r)];
    if (keys.empty()) continue;
    std::sort(keys.begin(), keys.end(), [](const TRowKey& a, const TRowKey& b) { return a.at < b.at; });
    const auto row = RowPlaces(keys, n);
    std::copy(row.begin(), row.end(), places.begin() + static_cast<std::ptrdiff_t>(r) * n);
  }
  return places;
}

bool SafeHotspotLink(std::string_view link) {
  if (link.empty() || link.size() > 2000) return false;
  for (unsigned char c : link)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  const size_t colon = link.find(':');
  const size_t stop = link.find_first_of("/?#");
  // A colon after the first slash, question mark or hash belongs to the path or query, so "a/b:c"
  // counts as relative, not as having a scheme.
  if (colon == std::string_view::npos || (stop != std::string_view::npos && stop < colon))
    return !link.starts_with("//");  // relative to the page; never another host without a scheme
  std::string scheme(link.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "mailto") return colon + 1 < link.size();
  return (scheme == "http" || scheme == "https") && link.substr(colon).starts_with("://") && link.size() > colon + 3;
}

std::string CleanHotspotLabel(std::string_view label) {
  std::string out;
  for (unsigned char c : label) out.push_back(c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c));
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.size() > 200) {
    // UTF-8 continuation bytes have the form 10xxxxxx. If a three-byte character starts at byte
    // 199, byte 200 is one of these and the cut moves back to 199.
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    out.resize(cut);
  }
  return out;
}

std::string HotspotPointsText(const THotspot& spot, const std::vector<TPhotoState>& photos) {
  std::string out;
  for (const THotspotKey& key : spot.keys) {
    const auto it = std::find_if(photos.begin(), photos.end(), [&](const TPhotoState& p) { return p.name == key.photo; });
    if (it == photos.end()) continue;
    if (!out.empty()) out += ';';
    // The number is the place in photos, so the list must be in the order the photos are saved in.
    // Two keys can give "0:12.5:40;5:hidden".
    out += std::to_string(it - photos.begin()) + ':';
    if (key.hidden) {
      out += "hidden";
      continue;
    }
    AppendNumber(out, key.x);
    out += ':';
    AppendNumber(out, key.y);
  }
  return out;
}

std::optional<std::vector<THotspotKey>> ParseHotspotPoints(std::string_view text,
                                                          const std::vector<std::string>& names) {
  std::vector<THotspotKey> keys;
  if (text.empty()) return keys;
  for (std::string_view entry : Split(text, ';')) {
    const std::vector<std::string_view> f = Split(entry, ':');
    size_t item = 0;
    const auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), item);
    if (f[0].empty() || ec != std::errc() || end != f[0].data() + f[0].size()) return std::nullopt;
    THotspotKey key;
    if (f.size() == 2 && f[1] == "hidden") {
      key.hidden = true;
    } else {
      if (f.size() != 3) return std::nullopt;
      const auto x = Number(f[1]), y = Number(f[2]);
      if (!x || !y) return std::nullopt;
      key.x = *x, key.y = *y;
    }
    // Skipped only after the entry's form has been checked, so a caller can pass an empty names
    // list purely to test the syntax.
    if (item >= names.size() || names[item].empty()) continue;
    key.photo = names[item];
    std::erase_if(keys, [&](const THotspotKey& k) { return k.photo == key.photo; });  // a photo named twice keeps its last key
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace kav
