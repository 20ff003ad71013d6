#pragma once
// The trimming box's geometry: its normalised corners, their pixel rectangle
// on the work-area panel, where its controls go, and how far a handle may be
// dragged. Pure arithmetic; the controls ask it where to be.
#include "editor/items/LayerItemObject.h"

namespace kav {

struct TBandCorners {
  double p1x = 0.05, p1y = 0.05, p2x = 0.95, p2y = 0.95;
  bool operator==(const TBandCorners&) const = default;
};

struct TPixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TPixelRect&) const = default;
};

// left, top, width, height
struct TControlBox {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TControlBox&) const = default;
};

class TBandGeometry {
 public:
  static constexpr int CornerSize = 8;
  static constexpr int HandleWidth = 26;
  static constexpr int HandleHeight = 10;

  void SetAreaOrigin(int left, int top);
  void SetAreaSize(int width, int height);
  int AreaLeft() const { return areaLeft_; }
  int AreaTop() const { return areaTop_; }
  int AreaWidth() const { return areaWidth_; }
  int AreaHeight() const { return areaHeight_; }

  void SetCorners(const TBandCorners& c) { corners_ = c; }
  const TBandCorners& Corners() const { return corners_; }
  const TPixelRect& PixelRect() const { return rect_; }

  void NormalisedToPixels();
  void PixelsToNormalised();
  // Puts left before right and top before bottom, then takes the values back.
  void Reorder();
  void Layout(bool reorder);

  // Where the controls go for the current pixel rectangle.
  TPoint CornerCentre(int corner) const;  // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
  TControlBox LineBox(int line) const;     // 0 top, 1 right, 2 bottom, 3 left
  TPoint MoveHandleTopLeft() const;
  TControlBox ShadowBox(int shadow, int panelWidth, int panelHeight) const;  // 0 top, 1 left, 2 right, 3 bottom

  // The allowed top-left of a dragged handle.
  TPoint ConstrainCorner(int corner, TPoint proposed) const;
  TPoint ConstrainMoveHandle(TPoint proposed) const;

  // A corner handle whose centre is now `centre` moves its two edges.
  void CornerMoved(int corner, TPoint centre);
  // The move handle moved by (dx, dy): the box follows, kept inside the area.
  void MoveBy(int dx, int dy);

  static TPoint TopLeftForCentre(TPoint centre, int width, int height);
  static TPoint CentreOf(TPoint topLeft, int width, int height);

 private:
  TBandCorners corners_;
  TPixelRect rect_;
  int areaLeft_ = 0, areaTop_ = 0, areaWidth_ = 100, areaHeight_ = 100;
};

}  // namespace kav
