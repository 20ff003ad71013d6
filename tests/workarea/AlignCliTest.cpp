// kavelin-cli align on a small rendered turn.
#include <gtest/gtest.h>

#include <sstream>

#include "common/ImageKit7.h"
#include "editor/project/PrjRead.h"
#include "editor/project/PrjSave.h"
#include "support/TestSupport.h"
#include "support/TurntableScene.h"
#include "tools/CliCommands.h"

namespace kav {
namespace {

// Drives the align command through RunCli against real files on disk. SetUp renders eight JPEG
// views and writes them into turn.kvj with zero offsets; Run then calls the command in-process and
// keeps its exit status and both output streams. The tests read the written project back and
// compare its photos and offsets with the input. Each test gets a new fixture, so a project
// overwritten in one test does not reach the next.
class CliAlign : public ::testing::Test {
 protected:
  // The photos must be on disk before the project that names them is used. A failed ASSERT here
  // ends the setup, and the test body is then not run.
  void SetUp() override {
    const auto poses = scene::PlantedTurn(8, 200, 230, 8.0, 5.0, 2.0, 3);
    TProjectState project;
    for (int i = 0; i < 8; ++i) {
      const auto path = dir / ("view " + std::to_string(i) + ".jpg");
      ASSERT_TRUE(IKJpegFileSave(path, IKDibFromBitmap(scene::Render({.width = 400, .height = 300, .grain = 2.0}, poses[size_t(i)], i)), 92));
      project.photos.push_back(TPhotoState::FromPath(path.string(), {0, 0}));
    }
    // Gives the project corners of its own, so a test can tell whether align carries them through.
    project.corners = {0.1, 0.1, 0.9, 0.9};
    std::string error;
    ASSERT_TRUE(WriteProjectFile(dir / "turn.kvj", project, error)) << error;
  }
  int Run(std::vector<std::string> args) {
    // Empties both streams first, so text from an earlier call cannot satisfy a search made after
    // this one.
    out.str({}), err.str({});
    args.insert(args.begin(), "align");
    return RunCli(args, out, err);
  }
  test::TempDir dir;
  std::ostringstream out, err;
};

TEST_F(CliAlign, WritesTheAlignedProjectAndItsMeasurements) {
  const std::string in = (dir / "turn.kvj").string(), aligned = (dir / "aligned.kvj").string();
  ASSERT_EQ(Run({in, "-o", aligned, "--json"}), 0) << err.str();
  TProjectState before, after;
  std::string error;
  ASSERT_TRUE(ReadProjectFile(in, before, error));
  ASSERT_TRUE(ReadProjectFile(aligned, after, error));
  ASSERT_EQ(after.photos.size(), 8u);
  EXPECT_EQ(after.photos[0].offset, (TPoint{0, 0}));  // the reference stays
  int moved = 0;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(after.photos[i].path, before.photos[i].path);
    // Adds 1 for each photo whose offset changed. Photo 0 is held at zero, so at most 7 can count;
    // asking for 5 allows two views that need no shift.
    moved += !(after.photos[i].offset == before.photos[i].offset);
  }
  EXPECT_GE(moved, 5);
  EXPECT_EQ(after.corners, before.corners);  // only the offsets change
  for (const char* key : {"\"photos\": [", "\"turnX\": {\"centre\"", "\"amplitude\"", "\"outliers\": [", "\"residualX\"",
                          "\"vertical\": \"", "\"hold\": \"turntable\"", "\"exact\": [", "\"confident\": ", "\"doubts\": [", "\"sourceX\": \"", "\"stillErrorY\": "})
    EXPECT_NE(out.str().find(key), std::string::npos) << key;

  // Only x, photo 3 kept, photo 2 the reference.
  ASSERT_EQ(Run({in, "-o", aligned, "--axis", "x", "--keep", "view 3.jpg", "--reference", "view 2.jpg"}), 0) << err.str();
  ASSERT_TRUE(ReadProjectFile(aligned, after, error));
  EXPECT_EQ(after.photos[3].offset, (TPoint{0, 0}));
  // The input offsets are all zero, so any other y would mean that the axis left out was changed
  // too.
  for (const auto& item : after.photos) EXPECT_EQ(item.offset.y, 0);
  EXPECT_NE(out.str().find("wrote "), std::string::npos);
}

TEST_F(CliAlign, RefusesBadCommandLines) {
  const std::string in = (dir / "turn.kvj").string();
  struct TCase {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 marks arguments that are refused, status 1 a project file that cannot be read.
  for (const TCase& c : std::vector<TCase>{
           {{in}, 2, "-o"},  // never in place unless named
           {{in, "-o"}, 2, "needs a value"},
           {{in, "-o", "x.kvj", "--method", "magic"}, 2, "'object' or 'image'"},
           {{in, "-o", "x.kvj", "--axis", "z"}, 2, "'x', 'y' or 'both'"},
           {{in, "-o", "x.kvj", "--hold", "camera"}, 2, "'turntable' or 'object'"},
           {{in, "-o", "x.kvj", "--keep", "nobody.jpg"}, 2, "no photo named 'nobody.jpg'"},
           {{(dir / "none.kvj").string(), "-o", "x.kvj"}, 1, "cannot read the project file"},
       }) {
    EXPECT_EQ(Run(c.args), c.status) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
  // The input itself, when named.
  ASSERT_EQ(Run({in, "-o", in}), 0) << err.str();
  // Never one of its photos, however the name is spelled.
  const auto photo = test::ReadBytes(dir / "view 1.jpg");
  // The link shares neither name nor path text with the photo, so comparing strings alone would
  // miss it.
  std::filesystem::create_symlink(dir / "view 1.jpg", dir / "link.jpg");
  for (const std::string& target : {(dir / "view 1.jpg").string(), (dir / "." / "view 1.jpg").string(),
                                    (dir / "link.jpg").string()}) {
    EXPECT_EQ(Run({in, "-o", target}), 1) << target;
    EXPECT_NE(err.str().find("one of the project's photos"), std::string::npos) << err.str();
  }
  // An error status alone would not show that the photo was left untouched; equal bytes do.
  EXPECT_EQ(test::ReadBytes(dir / "view 1.jpg"), photo);
}

// Offsets follow their photo: an entry the load skips (a second photo of the
// same name, from another folder) keeps its own, and the photos after it get theirs.
TEST_F(CliAlign, OffsetsFollowTheirPhotoNotThePlace) {
  TProjectState project;
  std::string error;
  ASSERT_TRUE(ReadProjectFile(dir / "turn.kvj", project, error)) << error;
  std::filesystem::create_directory(dir / "other");
  // The twin holds the picture of view 5 under the name of view 2, so only the name clashes.
  std::filesystem::copy_file(dir / "view 5.jpg", dir / "other" / "view 2.jpg");
  // Goes in right behind the real view 2, at index 3, which makes it the later of the two. Its odd
  // offset would show if it were reset or overwritten by a neighbour's.
  project.photos.insert(project.photos.begin() + 3, TPhotoState::FromPath((dir / "other" / "view 2.jpg").string(), {77, -55}));
  ASSERT_TRUE(WriteProjectFile(dir / "twin.kvj", project, error)) << error;
  const std::string in = (dir / "turn.kvj").string(), twin = (dir / "twin.kvj").string();
  ASSERT_EQ(Run({in, "-o", (dir / "plain.kvj").string()}), 0) << err.str();
  ASSERT_EQ(Run({twin, "-o", (dir / "twin-out.kvj").string()}), 0) << err.str();
  TProjectState plain, aligned;
  ASSERT_TRUE(ReadProjectFile(dir / "plain.kvj", plain, error)) << error;
  ASSERT_TRUE(ReadProjectFile(dir / "twin-out.kvj", aligned, error)) << error;
  ASSERT_EQ(aligned.photos.size(), 9u);
  EXPECT_EQ(aligned.photos[3].offset, (TPoint{77, -55}));
  for (size_t i = 0; i < 8; ++i) {
    // Steps over the twin: view 2 stays at 2, view 3 is found at 4 and view 7 at 8.
    const size_t at = i < 3 ? i : i + 1;
    EXPECT_EQ(aligned.photos[at].path, plain.photos[i].path);
    EXPECT_EQ(aligned.photos[at].offset, plain.photos[i].offset) << plain.photos[i].path;
  }
}

}  // namespace
}  // namespace kav
