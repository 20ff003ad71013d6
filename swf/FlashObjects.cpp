/*
 * Builds the body of a SWF movie as an ordered list of objects, then writes each one as a tag
 * record. The movie owns the list, numbers pictures and shapes from one counter, and BuildBody
 * walks the list front to back, so list order is file order. A typical frame adds a picture and a
 * rectangle, fills the rectangle with the picture, places it and ends with ShowFrame. Bounds and
 * edges given by callers are multiplied by UnitFactor on their way into the records. Picture
 * trouble is thrown as ESWFError, on adding or on writing.
 */
#include "swf/FlashObjects.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <optional>

#include "common/Rounding.h"
#include "swf/SWFTools.h"

namespace kav {

namespace {

// Only ASCII letters are raised, whatever the locale: "a.jpeg" gives "JPEG", a name without an
// extension gives an empty string.
std::string UpperExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// Rounds the magnitude up and drops the sign: 0 gives 0, 65535 gives 1, -65536 gives 2.
int32_t CeilDiv65535(int64_t v) { return static_cast<int32_t>((std::llabs(v) + 65534) / 65535); }

}  // namespace

int TFlashObject::UnitFactor() const { return Owner ? Owner->UnitFactor() : 1; }

// The format is judged by the extension alone. The file is opened here just to read its size, and
// closed again; WriteRecord opens it a second time, so it must still be there when the body is
// built.
TFlashImage::TFlashImage(TFlashMovie* owner, const std::filesystem::path& path) : TFlashIDObject(owner), path_(path) {
  const std::string ext = UpperExtension(path);
  if (ext != "JPG" && ext != "JPEG") throw ESWFError("Image format \"" + ext + "\" not supported!");
  isJpeg_ = true;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ESWFError("Cannot open file " + path.string());
  TakeSize(ReadJpegSize(in), "JPEG file " + path.string());
}

// Shares the bytes with the caller instead of copying them; path_ stays empty, and a non-null
// jpeg_ is what makes Bytes and WriteRecord use memory.
TFlashImage::TFlashImage(TFlashMovie* owner, std::shared_ptr<const std::vector<uint8_t>> jpeg)
    : TFlashIDObject(owner), jpeg_(std::move(jpeg)) {
  if (!jpeg_) throw ESWFError("no picture");
  isJpeg_ = true;
  std::istringstream in(std::string(jpeg_->begin(), jpeg_->end()));
  TakeSize(ReadJpegSize(in), "a JPEG picture");
}

// Both constructors end here, so a finished picture has a width and height above zero, which
// FillWithImage divides by.
void TFlashImage::TakeSize(const TJpegSize& size, const std::string& what) {
  if (size.Width <= 0 || size.Height <= 0)
    throw ESWFError(what + " has no baseline frame header (SOF0/SOF1); progressive or broken JPEG files cannot be embedded");
  width_ = size.Width;
  height_ = size.Height;
}

uint64_t TFlashImage::Bytes() const {
  if (jpeg_) return jpeg_->size();
  std::error_code ec;
  // The error_code form does not throw: a file that cannot be measured counts as 0, which merely
  // makes BuildBody reserve less.
  const auto size = std::filesystem::file_size(path_, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

void TFlashImage::WriteRecord(TBitsEngine& be) {
  SwfDefineBits record;
  record.characterId = GetCharacterId();
  if (jpeg_) {
    record.data = *jpeg_;
    record.Tag().Write(be);
    return;
  }
  std::ifstream in(path_, std::ios::binary | std::ios::ate);
  // Opened at its end, so the position is the file's size; -1 stands for a failed open and shares
  // the error below with a failed tellg.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) throw ESWFError("Cannot read file " + path_.string());
  in.seekg(0);
  record.data.resize(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(record.data.data()), size)) throw ESWFError("Cannot read file " + path_.string());
  record.Tag().Write(be);
}

std::vector<SwfShapeRecord>& TFlashEdges::Records() { return shape_.Record.records; }

int TFlashEdges::Factor() const { return owner_ ? owner_->UnitFactor() : 1; }

// Starts an outline at a point given in the movie's units, not relative to the pen. A style change
// that is still the last record takes the move, so fill and move share one record; otherwise a new
// one is added.
void TFlashEdges::MoveTo(int32_t x, int32_t y) {
  auto& records = Records();
  // A fresh shape holds just its first style change and the pen is at the origin already, so no
  // move is needed.
  if (x == 0 && y == 0 && records.size() == 1 && penX_ == 0 && penY_ == 0) return;
  if (records.empty() || records.back().kind != SwfShapeRecord::Kind::StyleChange)
    records.push_back(SwfShapeRecord::Move(0, 0));
  SwfShapeRecord& style = records.back();
  style.moveX = x * Factor();
  style.moveY = y * Factor();
  style.moveTo = true;
  penX_ = style.moveX;
  penY_ = style.moveY;
}

void TFlashEdges::LineBy(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const int64_t tx = static_cast<int64_t>(dx) * Factor();
  const int64_t ty = static_cast<int64_t>(dy) * Factor();
  // One edge record holds at most 65535 twips per axis.
  const int32_t n = std::max(CeilDiv65535(tx), CeilDiv65535(ty));
  // Each piece is the difference of two rounded positions along the line, so the pieces add up to
  // the exact total. For 131071 twips n is 3 and the pieces are 43690, 43691 and 43690; rounding
  // 43690.33 three times would lose a twip.
  for (int32_t j = 1; j <= n; ++j) {
    const long double sx = static_cast<long double>(tx) / n, sy = static_cast<long double>(ty) / n;
    Records().push_back(SwfShapeRecord::Line(RoundHalfEven<int32_t>(sx * j) - RoundHalfEven<int32_t>(sx * (j - 1)),
                                             RoundHalfEven<int32_t>(sy * j) - RoundHalfEven<int32_t>(sy * (j - 1))));
  }
  penX_ += static_cast<int32_t>(tx);
  penY_ += static_cast<int32_t>(ty);
}

// Right, down, left, up: with positive sizes the inside lies to the right of the path, the side
// that fill1 paints, and the pen ends where it began.
void TFlashEdges::AddRectangleEdges(int32_t width, int32_t height) {
  LineBy(width, 0);
  LineBy(0, height);
  LineBy(-width, 0);
  LineBy(0, -height);
}

// Must come last: edges added after the end record would stand behind the end of the shape.
void TFlashEdges::EndEdges() {
  SwfShapeRecord end;
  end.kind = SwfShapeRecord::Kind::End;
  Records().push_back(end);
}

// Edges is declared before Record, so it is built first and may only store the reference to this
// shape. The style change added here is the one that MoveTo extends and FillWithImage later points
// at a fill.
TFlashShape::TFlashShape(TFlashMovie* owner) : TFlashVisualObject(owner), Edges(*this, owner) {
  SwfShapeRecord first;
  first.kind = SwfShapeRecord::Kind::StyleChange;
  first.fill1 = 0;  // the picture's fill, once there is one
  Record.records.push_back(first);
}

void TFlashShape::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  Record.shapeId = id;
}

void TFlashShape::SetBounds(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  const int f = UnitFactor();
  Bounds = SwfRect::Of(xMin * f, yMin * f, xMax * f, yMax * f);
}

// Needs the bounds set and the picture's id given beforehand, since both are copied into the fill.
// The returned reference holds until another fill is added to this shape.
SwfFillStyle& TFlashShape::FillWithImage(TFlashImage& image) {
  if (image.Width() <= 0 || image.Height() <= 0) throw ESWFError("picture without a size cannot fill a shape");
  SwfFillStyle fill;
  fill.type = SwfFillStyle::ClippedBitmap;
  fill.bitmapId = image.GetCharacterId();
  const int f = UnitFactor();
  const int32_t widthTwips = (Bounds.xMax / f - Bounds.xMin / f) * f;
  const int32_t heightTwips = (Bounds.yMax / f - Bounds.yMin / f) * f;
  // The scale is kept in single precision, then taken as 16.16 fixed point.
  auto scale = [](int32_t twips, int pixels) {
    // Twips per pixel plus a small surplus: 2000 twips over 100 pixels give 20 + 15/4096, stored
    // as 1310960 where a plain 20 would be 1310720.
    const float factor = static_cast<float>(static_cast<long double>(twips) / pixels + 15.0L / 4096.0L);
    return static_cast<int32_t>(std::trunc(static_cast<long double>(factor) * 65536.0L));
  };
  fill.matrix.hasScale = true;
  fill.matrix.scaleX = scale(widthTwips, image.Width());
  fill.matrix.scaleY = scale(heightTwips, image.Height());
  fill.matrix.translateX = Bounds.xMin - 5;
  fill.matrix.translateY = Bounds.yMin - 5;

  Record.fills.push_back(fill);
  // Fill numbers count from 1, so the size after the push is the new fill's number. Just the first
  // style change is repointed; a second call therefore replaces the visible fill there but keeps
  // the old one in the list.
  for (SwfShapeRecord& record : Record.records) {
    if (record.kind != SwfShapeRecord::Kind::StyleChange) continue;
    record.fill1 = static_cast<uint32_t>(Record.fills.size());
    break;
  }
  // The shape refers to the picture by id, so the picture's definition has to come earlier in the
  // file.
  if (Owner) Owner->MoveBefore(image, *this);
  return Record.fills.back();
}

void TFlashShape::WriteRecord(TBitsEngine& be) {
  Record.code = Alpha ? SwfDefineShape3 : SwfDefineShape2;
  Record.bounds = Bounds;  // no line styles, so nothing to widen
  Record.Tag().Write(be);
}

// The id is copied now, so `placed` must be non-null and already numbered; a later change of its
// id does not reach this record.
TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* owner, TFlashIDObject* placed, uint16_t depth)
    : TFlashObject(owner), Placed(placed) {
  Record.depth = depth;
  Record.characterId = placed->GetCharacterId();
  Record.flags = SwfPlaceObject2::HasCharacter;
}

TFlashMovie::TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, double frameRate, bool pixelUnits)
    : TBasedSWFStream(xMin, yMin, xMax, yMax, frameRate, pixelUnits) {}

// Takes ownership but gives no id and does not list the object for Shape() or Image().
void TFlashMovie::AddObject(std::unique_ptr<TBasedSWFObject> object) { objects_.push_back(std::move(object)); }

TFlashImage& TFlashMovie::AddImage(const std::filesystem::path& path) {
  return AddImage(std::make_unique<TFlashImage>(this, path));
}

TFlashImage& TFlashMovie::AddImage(std::shared_ptr<const std::vector<uint8_t>> jpeg) {
  return AddImage(std::make_unique<TFlashImage>(this, std::move(jpeg)));
}

// The picture is fully built before it gets here, so one that throws uses up no id. The reference
// stays good when objects_ grows or is reordered, because only the owning pointers move.
TFlashImage& TFlashMovie::AddImage(std::unique_ptr<TFlashImage> image) {
  image->SetCharacterId(nextId_++);
  TFlashImage& ref = *image;
  objects_.push_back(std::move(image));
  images_.push_back(&ref);
  return ref;
}

TFlashShape& TFlashMovie::AddShape() {
  auto shape = std::make_unique<TFlashShape>(this);
  shape->SetCharacterId(nextId_++);
  TFlashShape& ref = *shape;
  objects_.push_back(std::move(shape));
  shapes_.push_back(&ref);
  return ref;
}

// The outline is complete on return but has no fill yet; FillWithImage can still add one, as it
// edits the first record.
TFlashShape& TFlashMovie::AddRectangle(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  TFlashShape& shape = AddShape();
  shape.SetBounds(xMin, yMin, xMax, yMax);
  shape.Edges.MoveTo(xMin, yMin);
  shape.Edges.AddRectangleEdges(xMax - xMin, yMax - yMin);
  shape.Edges.EndEdges();
  return shape;
}

TFlashPlaceObject& TFlashMovie::PlaceObject(TFlashIDObject& object, uint16_t depth) {
  auto place = std::make_unique<TFlashPlaceObject>(this, &object, depth);
  TFlashPlaceObject& ref = *place;
  objects_.push_back(std::move(place));
  return ref;
}

void TFlashMovie::ShowFrame(uint16_t count) {
  // A count of 0 still ends one frame.
  for (int i = 0; i < std::max<int>(1, count); ++i)
    objects_.push_back(std::make_unique<TFlashTag>(SwfTag::Of(SwfShowFrame)));
}

void TFlashMovie::MoveBefore(TBasedSWFObject& image, TBasedSWFObject& before) {
  auto find = [this](TBasedSWFObject& o) {
    return std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == &o; });
  };
  auto imageAt = find(image), beforeAt = find(before);
  if (imageAt == objects_.end() || beforeAt == objects_.end() || imageAt < beforeAt) return;
  // Shifts the ones between back by one and keeps their order: shape, A, image becomes image,
  // shape, A.
  std::rotate(beforeAt, imageAt, imageAt + 1);
}

// Starts from an empty body and a zero frame count, so it can be run again after more objects are
// added.
void TFlashMovie::BuildBody() {
  body_.clear();
  // Pictures are most of the movie: reserve for them to avoid regrowing the body.
  size_t estimate = 64 * objects_.size();
  for (const TFlashImage* image : images_) estimate += static_cast<size_t>(image->Bytes());
  body_.reserve(estimate);
  frameCount_ = 0;
  int version = Version();
  TBitsEngine be(body_);
  auto tagOf = [](const TBasedSWFObject* object) {
    const auto* tag = dynamic_cast<const TFlashTag*>(object);
    return tag ? std::optional<uint16_t>(tag->Tag.code) : std::nullopt;
  };
  for (auto& object : objects_) {
    version = std::max(version, object->RequiredVersion());
    if (tagOf(object.get()) == SwfShowFrame) ++frameCount_;
    object->WriteRecord(be);
  }
  // A zero word is the end tag, code 0 with length 0; it is left out when the caller already added
  // one.
  if (objects_.empty() || tagOf(objects_.back().get()) != SwfEnd) be.PutWord(0);
  // The version is only ever raised to what the objects need, so a higher one set by the caller
  // stays.
  if (version > Version()) SetVersion(static_cast<uint8_t>(version));
}

}  // namespace kav
