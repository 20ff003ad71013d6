#pragma once
// The movie builder: pictures, bitmap-filled rectangles, placements and frame
// ends, turned into SWF tag records.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "swf/SWFStreams.h"
#include "swf/SWFTools.h"
#include "swf/SwfRecords.h"

namespace kav {

class TFlashMovie;

// Anything the builder puts in the movie's body, in order.
class TBasedSWFObject {
 public:
  virtual ~TBasedSWFObject() = default;
  virtual int RequiredVersion() const { return 1; }
  virtual void WriteRecord(TBitsEngine& be) = 0;
};

// A record the builder writes as it is (a frame end, the end).
class TFlashTag : public TBasedSWFObject {
 public:
  explicit TFlashTag(SwfTag tag) : Tag(std::move(tag)) {}
  void WriteRecord(TBitsEngine& be) override { Tag.Write(be); }
  SwfTag Tag;
};

class TFlashObject : public TBasedSWFObject {
 public:
  explicit TFlashObject(TFlashMovie* owner) : Owner(owner) {}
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

// A JPEG picture: a file, read when the movie is built, so that a movie of
// many frames does not hold a file descriptor per frame; or bytes made in memory.
class TFlashImage : public TFlashIDObject {
 public:
  TFlashImage(TFlashMovie* owner, const std::filesystem::path& path);
  TFlashImage(TFlashMovie* owner, std::shared_ptr<const std::vector<uint8_t>> jpeg);
  int RequiredVersion() const override { return 2; }
  void WriteRecord(TBitsEngine& be) override;

  bool IsJpeg() const { return isJpeg_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::filesystem::path& Path() const { return path_; }
  // The bytes' size when in memory, else the file's.
  uint64_t Bytes() const;

 private:
  void TakeSize(const TJpegSize& size, const std::string& what);

  std::filesystem::path path_;
  std::shared_ptr<const std::vector<uint8_t>> jpeg_;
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
  std::vector<SwfShapeRecord>& Records();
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
  SwfFillStyle& FillWithImage(TFlashImage& image);

  SwfRect Bounds;
  TFlashEdges Edges;
  SwfDefineShape Record;
  bool Alpha = false;
};

class TFlashPlaceObject : public TFlashObject {
 public:
  TFlashPlaceObject(TFlashMovie* owner, TFlashIDObject* placed, uint16_t depth);
  int RequiredVersion() const override { return 3; }
  void WriteRecord(TBitsEngine& be) override { Record.Tag().Write(be); }
  void SetMoveFlag(bool on) {
    Record.flags = static_cast<uint8_t>(on ? Record.flags | SwfPlaceObject2::Move : Record.flags & ~SwfPlaceObject2::Move);
  }

  TFlashIDObject* Placed;
  SwfPlaceObject2 Record;
};

class TFlashMovie : public TBasedSWFStream {
 public:
  TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, double frameRate, bool pixelUnits);

  void AddObject(std::unique_ptr<TBasedSWFObject> object);
  // Throws ESWFError for a format other than JPEG, an unreadable file, or a
  // JPEG without a baseline frame header (its size is needed for fitting).
  TFlashImage& AddImage(const std::filesystem::path& path);
  TFlashImage& AddImage(std::shared_ptr<const std::vector<uint8_t>> jpeg);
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
  TFlashImage& AddImage(std::unique_ptr<TFlashImage> image);

  std::vector<std::unique_ptr<TBasedSWFObject>> objects_;
  uint16_t nextId_ = 1;
  std::vector<TFlashImage*> images_;
  std::vector<TFlashShape*> shapes_;
};

}  // namespace kav
