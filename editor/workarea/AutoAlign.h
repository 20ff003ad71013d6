#pragma once
// Automatic alignment of a turntable series at work scale. Each photo's
// position is measured on the photo as imported (the object's axis and base
// line, or the picture's shift against its neighbour), so the offsets it
// stands at change nothing; a turn model is fitted to the positions so the
// user sees orbit, drift and jitter, and new offsets bring what is to stay
// still (the turntable, or the object) onto the reference photo's place.
// Pure computation: no project, no window.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/Bitmap24.h"
#include "common/Bitmap8.h"
#include "editor/items/LayerManagement.h"

namespace kav {

enum class TAlignMethod {
  Object,  // the object's own axis and base line, separated from the backdrop
  Image,   // the whole picture's shift, by phase correlation around the loop
};
enum class TAlignAxis { X, Y, Both };
// What the alignment keeps still: the turntable (the object circles it as it
// did when off its centre; a handle or a heel swings as it does), or the
// object's own axis (its orbit taken out too).
enum class TAlignHold { Turntable, Object };

struct TAlignPhoto {
  std::string name;
  const Bitmap24* picture = nullptr;  // as the work area draws it (turned, work scale)
  TPoint offset;
  bool keep = false;  // its offset stays as it is
  double fractionX = 0, fractionY = 0;  // the offset's fraction of a pixel
};

struct TAlignOptions {
  TAlignMethod method = TAlignMethod::Object;
  TAlignAxis axis = TAlignAxis::Both;
  int reference = 0;  // the photo whose position the others take
  TAlignHold hold = TAlignHold::Turntable;
};

// x(θ) = centre + cosTerm·cos θ + sinTerm·sin θ + drift·(t − ½), with θ = 2πi/n
// and t = i/(n − 1): the orbit of an object off the turntable's axis, plus a
// steady drift of camera or table across the turn.
struct TTurnFit {
  bool fitted = false;
  double centre = 0, cosTerm = 0, sinTerm = 0, drift = 0;
  double rms = 0;  // of the residuals of the photos that are not outliers
  double Amplitude() const;
  double PhaseDegrees() const;  // where the orbit peaks, 0 to 360
  double At(int index, int count) const;
};

struct TPhotoMeasure {
  bool found = false;    // the object (or the shift) could be measured
  bool foundY = false;   // and its vertical line
  double x = 0, y = 0;   // its position in work pixels, with the current offset
  TPoint before, after;  // offsets
  double residualX = 0, residualY = 0;  // against the fitted turn
  bool outlier = false;  // far off the turn: a bump, a hand in the frame
  double holdX = 0, holdY = 0;  // with the current offset, what the alignment brings onto the reference's
  double exactX = 0, exactY = 0;  // the new offset with its fraction (the old one's where it stays)
  double fromX = 0, fromY = 0;    // the offset it had, with its fraction
};

enum class TVerticalLine { Base, Top, Picture };
// Where an axis's offsets come from: the parts that do not turn (the camera
// itself), the points on the object as it turns (the camera too, on a bare
// backdrop), the object's outline, the picture's shift, or nowhere (left as it
// was, when nothing could be trusted).
enum class TAxisSource { Still, Turn, Object, Picture, Left };
const char* AxisSourceText(TAxisSource source);

struct TAlignResult {
  enum class Failure { None, NoPhotos, Cancelled, ReferenceNotMeasured, NothingFound };
  Failure failure = Failure::None;
  std::vector<TPhotoMeasure> photos;
  TVerticalLine vertical = TVerticalLine::Base;  // what y measures
  TTurnFit turnX, turnY;
  // Why the result may not be right (none: confident).
  struct TDoubt {
    enum Kind { Shape, Left, Disagrees, Turn, Outliers, Unmeasured } kind;
    double amount;            // work pixels (Shape; Left: the outline's scatter; Disagrees: its distance from the still parts; Turn: the turn's error) or photos
    bool horizontal = true;   // Shape, Left: along x (or y)
  };
  TAxisSource sourceX = TAxisSource::Object, sourceY = TAxisSource::Object;
  // What the still parts (or, for x from the turn, the turn) tell of the camera: the error of one photo's shift, work px; NaN where they tell nothing.
  double stillErrorX = std::nan(""), stillErrorY = std::nan("");
  std::vector<TDoubt> doubts;
  bool Ok() const { return failure == Failure::None; }
  bool Doubtful() const { return !doubts.empty(); }
  int Changed() const;  // photos whose offset changes
};

const char* AlignFailureText(TAlignResult::Failure failure);
// The doubt in a few words, for the command line.
std::string AlignDoubtText(const TAlignResult::TDoubt& doubt);

struct TAlignControl {
  std::function<void(int done, int total)> progress;  // from any of the engine's threads, one call at a time
  const std::atomic<bool>* cancel = nullptr;
};

// The object's axis and its base and top lines in the picture's own pixels, to
// a fraction of a pixel; NaN where they cannot be seen. No axis: no object
// stands out from the backdrop.
constexpr int kOutlineBands = 16;
struct TObjectMeasure {
  double axisX = std::nan(""), baseY = std::nan(""), topY = std::nan("");
  double width = std::nan("");  // of its outline, over the rows its axis is measured on
  // The same two, band by band down those rows (kOutlineBands of them, NaN
  // where a band has too few rows): a handle or a shoulder leaves some bands round.
  std::vector<double> bandMiddles, bandWidths;
  int left = 0, top = 0, right = 0, bottom = 0;  // the box around its outline, above any plate or shadow
  bool Found() const { return !std::isnan(axisX); }
};
// `standsOut` (if given): where the picture stands out from its backdrop
// (255), the object with its shadow and plate; empty where no backdrop fits.
TObjectMeasure MeasureObject(const Bitmap24& picture, Bitmap8* standsOut = nullptr);

// The shift of `next`'s content against `previous`'s, in pixels; false when
// no clear shift stands out.
bool MeasureShift(const Bitmap24& previous, const Bitmap24& next, double& dx, double& dy);

// Fits the turn model to the positions where `use` is set.
TTurnFit FitTurn(const std::vector<double>& positions, const std::vector<bool>& use);

TAlignResult AlignPhotos(const std::vector<TAlignPhoto>& photos, const TAlignOptions& options,
                         const TAlignControl& control = {});

// A series of `rows` rows of one turn each, row by row: each row aligned on its
// own turn, its photo at the reference's place in the turn the target of its
// vertical line (each camera height keeps its own), and every row's axis on the
// reference photo's, so the rows tilt about one line. One row, or photos that
// do not fill the rows, is AlignPhotos. The turn fits are the reference's row's.
TAlignResult AlignRows(const std::vector<TAlignPhoto>& photos, const TAlignOptions& options, int rows,
                       const TAlignControl& control = {});

// The project's photos as the engine takes them: a copy of each picture, so
// the engine may run on another thread while the collection stays with its own.
struct TAlignSeries {
  std::vector<Bitmap24> pictures;
  std::vector<TAlignPhoto> photos;  // point into `pictures`

  static TAlignSeries Of(const TLayerManagement& layers);
  TAlignSeries() = default;
  TAlignSeries(TAlignSeries&&) = default;
  TAlignSeries& operator=(TAlignSeries&&) = default;
  TAlignSeries(const TAlignSeries&) = delete;
  TAlignSeries& operator=(const TAlignSeries&) = delete;
};

}  // namespace kav
