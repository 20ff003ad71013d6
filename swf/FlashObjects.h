#pragma once
// The movie builder: pictures, bitmap-filled rectangles, placements and frame
// ends, turned into SWF tag records.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "swf/SWFObjects.h"
#include "swf/SWFStreams.h"

namespace kav {

class TFlashMovie;

class TFlashObject : public TBasedSWFObject {
 public:
  explicit TFlashObject(TFlashMovie* owner) : Owner(owner) {}
  int ObjectLevel() const override { return 1; }
  virtual void ChangeOwner(TFlashMovie* owner) { Owner = owner; }
  int UnitFactor() const;

  TFlashMovie* Owner;
};

class TFlashIDObject : public TFlashObject {
 public:
  using TFlashObject::TFlashObject;
  virtual uint16_t GetCharacterId() const { return characterId_; }
  virtual void SetCharacterId(uint16_t id) { characterId_ = id; }

 private:
  uint16_t characterId_ = 0;
};

// A JPEG picture. The file is read when the movie is built, so that a movie of
// many frames does not hold a file descriptor per frame.
class TFlashImage : public TFlashIDObject {
 public:
  TFlashImage(TFlashMovie* owner, const std::filesystem::path& path);
  int RequiredVersion() const override { return 2; }
  void WriteRecord(TBitsEngine& be) override;

  bool IsJpeg() const { return isJpeg_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool isJpeg_ = false;
  int width_ = 0;
  int height_ = 0;
};

class TFlashVisualObject : public TFlashIDObject {
 public:
  using TFlashIDObject::TFlashIDObject;
};

class TFlashShape;

class TFlashEdges {
 public:
  TFlashEdges(TFlashShape& shape, TFlashMovie* owner) : shape_(shape), owner_(owner) {}
  void MoveTo(int32_t x, int32_t y);
  void LineBy(int32_t dx, int32_t dy);
  void AddRectangleEdges(int32_t width, int32_t height);
  void EndEdges();
  int32_t PenX() const { return penX_; }
  int32_t PenY() const { return penY_; }

 private:
  std::vector<std::unique_ptr<TSWFShapeRecord>>& Records();
  int Factor() const;

  TFlashShape& shape_;
  TFlashMovie* owner_;
  int32_t penX_ = 0, penY_ = 0;  // twips
};

class TFlashShape : public TFlashVisualObject {
 public:
  explicit TFlashShape(TFlashMovie* owner);
  int RequiredVersion() const override { return 2; }
  void WriteRecord(TBitsEngine& be) override;
  void SetCharacterId(uint16_t id) override;

  void SetBounds(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
  TSWFImageFill& FillWithImage(TFlashImage& image);

  TSWFRect Bounds;
  TFlashEdges Edges;
  TSWFDefineShape3 Record;
  bool Alpha = false;
};

class TFlashPlaceObject : public TFlashObject {
 public:
  TFlashPlaceObject(TFlashMovie* owner, TFlashIDObject* placed, uint16_t depth);
  int RequiredVersion() const override { return 3; }
  void WriteRecord(TBitsEngine& be) override { Record.WriteRecord(be); }
  void SetMoveFlag(bool on) { Record.PlaceFlagMove = on; }

  TFlashIDObject* Placed;
  TSWFPlaceObject2 Record;
};

class TFlashMovie : public TBasedSWFStream {
 public:
  TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, double frameRate, bool pixelUnits);

  void AddObject(std::unique_ptr<TBasedSWFObject> object);
  // Throws ESWFError for a format other than JPEG, an unreadable file, or a
  // JPEG without a baseline frame header (its size is needed for fitting).
  TFlashImage& AddImage(const std::filesystem::path& path);
  TFlashShape& AddShape();
  TFlashShape& AddRectangle(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
  TFlashShape& Shape(size_t index) { return *shapes_.at(index); }
  TFlashImage& Image(size_t index) { return *images_.at(index); }
  TFlashPlaceObject& PlaceObject(TFlashIDObject& object, uint16_t depth);
  void ShowFrame(uint16_t count = 1);
  void BuildBody() override;

  const std::vector<std::unique_ptr<TBasedSWFObject>>& Objects() const { return objects_; }
  // Moves `image` to the position of `before` when it stands after it.
  void MoveBefore(TBasedSWFObject& image, TBasedSWFObject& before);

 private:
  std::vector<std::unique_ptr<TBasedSWFObject>> objects_;
  uint16_t nextId_ = 1;
  std::vector<TFlashImage*> images_;
  std::vector<TFlashShape*> shapes_;
};

}  // namespace kav
