#include <gtest/gtest.h>

#include <chrono>

#include "common/ScriptRun.h"
#include "common/appUtil.h"
#include "editor/export/ExportJob.h"
#include "editor/export/SwfList.h"
#include "editor/project/Project.h"
#include "support/TestSupport.h"
#include "swf/SwfCombine.h"
#include "swf/SwfReader.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

// Set by the build, which must define it as the folder holding the real tools and the command-line
// program.
const fs::path Programs = KAV_PROGRAM_DIR;

std::string Text(const fs::path& p) {
  const auto bytes = test::ReadBytes(p);
  return {bytes.begin(), bytes.end()};
}

// A program folder with stand-ins for the tools, for tests of the script text.
fs::path FakePrograms(const test::TempDir& dir) {
  const fs::path p = dir / "P";
  fs::create_directories(p / "template_m");
  // Empty files are enough, since writing the script only asks whether the tools are there. They
  // are not made executable; a test that runs one has to set the permission itself.
  for (const char* f : {"jpeg2swf", "swfcombine", "template_m/kavmobile.swf"}) test::WriteText(p / f, "");
  return p;
}

}  // namespace

TEST(MobileScript, TwoFramesGiveExactlyTheTwoLines) {
  test::TempDir dir;
  const fs::path programs = FakePrograms(dir), work = dir / "W";
  fs::create_directories(work);
  TSwfList list;
  // The frames are listed but never created: the list takes paths without looking for the files,
  // and their order is the order in the movie.
  list.Add((work / "0.jpg").string());
  list.Add((work / "1.jpg").string());
  std::string error;
  const fs::path script = list.WriteMobileMovie("/out.swf", {programs, work}, error);
  ASSERT_EQ(script, work / "motmp.sh") << error;
  const std::string P = programs.string(), W = work.string();
  // Compared character for character, down to the two spaces before the first frame and the final
  // newline. The first command writes motmp1.swf, which the second puts into the template under
  // the name loadRect_mc.
  EXPECT_EQ(Text(script), "'" + P + "/jpeg2swf' -r 3 -q 72 -o '" + W + "/motmp1.swf'  '" + W + "/0.jpg' '" + W +
                              "/1.jpg'\n'" + P + "/swfcombine' -o '/out.swf' '" + P +
                              "/template_m/kavmobile.swf' loadRect_mc='" + W + "/motmp1.swf'\n");
}

TEST(MobileScript, WritesNothingWithoutToolsOrWithTooManyFrames) {
  test::TempDir dir;
  const fs::path programs = FakePrograms(dir), work = dir / "W";
  fs::create_directories(work);
  test::WriteText(work / "motmp.sh", "earlier");
  TSwfList many;
  // Counts up to the limit inclusive, so the list holds 1001 frames, the number the error must
  // mention.
  for (int i = 0; i <= TSwfList::MaxFrames; ++i) many.Add((work / (std::to_string(i) + ".jpg")).string());
  TSwfList one;
  one.Add((work / "0.jpg").string());
  std::string error;
  EXPECT_TRUE(many.WriteMobileMovie("/out.swf", {programs, work}, error).empty());
  EXPECT_NE(error.find("1001"), std::string::npos) << error;
  EXPECT_TRUE(TSwfList().WriteMobileMovie("/out.swf", {programs, work}, error).empty());
  // Each file is put back after its turn, so exactly one is missing at a time and the error must
  // name that one.
  for (const char* tool : {"swfcombine", "template_m/kavmobile.swf"}) {
    fs::remove(programs / tool);
    EXPECT_TRUE(one.WriteMobileMovie("/out.swf", {programs, work}, error).empty()) << tool;
    EXPECT_NE(error.find(tool), std::string::npos) << error;
    test::WriteText(programs / tool, "");
  }
  // A script from an earlier export survives each of the refusals, so the checks come before the
  // file is opened.
  EXPECT_EQ(Text(work / "motmp.sh"), "earlier");
}

TEST(MobileScript, NoCharacterOfAPathReachesTheShell) {
  test::TempDir dir;
  // The names carry both kinds of quotes, command substitutions and a semicolon. Any of it read as
  // shell text would run a touch, and the number in ran1 to ran6 tells whether the folder, the
  // frame or the target name was at fault.
  const fs::path place = dir / "写真 'a' \"b\" $(touch ran1) `touch ran2` ;touch ran3";
  fs::create_directories(place);
  const fs::path work = place / "work";
  fs::create_directories(work);
  TSwfList list;
  for (int i = 0; i < 2; ++i) {
    const fs::path frame = place / ("$(touch ran4) " + std::to_string(i) + ".jpg");
    test::SaveJpeg(frame, test::PatternBitmap(160, 120), 90);
    list.Add(frame.string());
  }
  const fs::path target = place / "携帯 'x' $(touch ran5) `touch ran6`.swf";
  std::string error;
  const fs::path script = list.WriteMobileMovie(target, {Programs, work}, error);
  ASSERT_FALSE(script.empty()) << error;
  const TScriptResult run = RunShellScript(script, std::chrono::seconds(30));
  ASSERT_EQ(run.kind, TScriptResult::Exited);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  SwfFile movie;
  EXPECT_TRUE(ReadSwfFile(target.string(), movie, error)) << error;
  // A touch would write to the script's current folder, so each folder that could be it is
  // searched, including the test's own.
  for (const fs::path& folder : {dir.path(), place, work, fs::current_path()})
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(fs::exists(folder / ("ran" + std::to_string(i)))) << folder;
}

TEST(ScriptRun, StatusOutputAndTimeLimit) {
  test::TempDir dir;
  test::WriteText(dir / "fails.sh", "echo first\nfalse\necho never\n");
  // The sleep runs as a child of the shell. Ending only the shell would leave it behind, and
  // waiting for it would take the full 30 seconds.
  test::WriteText(dir / "hangs.sh", "sleep 30 &\nwait\n");
  const TScriptResult failed = RunShellScript(dir / "fails.sh", std::chrono::seconds(60));
  EXPECT_EQ(failed.kind, TScriptResult::Exited);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, "first\n");  // the first failing line ends the script
  const auto start = std::chrono::steady_clock::now();
  const TScriptResult hung = RunShellScript(dir / "hangs.sh", std::chrono::milliseconds(300));
  EXPECT_EQ(hung.kind, TScriptResult::TimedOut);
  // Far above the 300 ms limit but well below the sleep, so a slow machine passes and a runner
  // that waits for the child does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Already set before the start, so neither the script's own end nor the time limit can come
  // first.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(RunShellScript(dir / "hangs.sh", std::chrono::seconds(60), &cancel).kind, TScriptResult::Cancelled);
}

TEST(MobileExport, TwelvePhotosPlayInTheTemplateAtThreePerSecond) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 12, 640, 480);
  const fs::path target = dir / "kav mobile.swf";
  // The program itself, so that it finds the tools beside it.
  test::WriteText(dir / "run.sh", ShellQuote((Programs / "kavelin-cli").string()) + " export mobile " +
                                      ShellQuote((dir / "p.kvj").string()) + " " + ShellQuote(target.string()) +
                                      " 2>/dev/null\n");
  const TScriptResult run = RunShellScript(dir / "run.sh", std::chrono::seconds(60));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  SwfFile movie;
  std::string error;
  ASSERT_TRUE(ReadSwfFile(target.string(), movie, error)) << error;
  EXPECT_EQ(movie.frameSize.xMax, 240 * 20);  // the template's stage
  int pictures = 0;
  // The template may hold sprites of its own, so the longest is taken as the one that plays the
  // photos.
  uint16_t sprites = 0, longest = 0;
  for (const SwfTag& tag : movie.tags) {
    if (tag.code == 21) ++pictures;
    SwfSprite sprite;
    if (tag.code == 39 && ParseDefineSprite(tag, sprite, error)) ++sprites, longest = std::max(longest, sprite.frameCount);
  }
  EXPECT_EQ(pictures, 12);
  // Three photos a second at 12 frames a second is 4 frames for each, and 12 × 4 = 48.
  EXPECT_EQ(longest, 48);  // twelve pictures, four frames each at the template's 12 per second
  EXPECT_NE(run.output.find("12 frames, " + std::to_string(GetFileSize(target)) + " bytes"), std::string::npos)
      << run.output;
}

TEST(MobileExport, AFailingToolIsReportedAndTheEarlierFileStays) {
  test::TempDir dir;
  const fs::path programs = FakePrograms(dir);
  test::WriteText(programs / "jpeg2swf", "#!/bin/sh\necho 'jpeg2swf: the disk is full' >&2\nexit 1\n");
  fs::permissions(programs / "jpeg2swf", fs::perms::owner_all);
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(320, 240), 90);
  project.Layers().SetWorkScale(FitScale(dir / "a.jpg"));
  project.Layers().Add("a.jpg", dir / "a.jpg");
  TExportRequest request;
  request.kind = TExportKind::MobileMovie;
  request.target = dir / "out.swf";
  request.programFolder = programs;
  test::WriteText(dir / "out.swf", "earlier");
  TExportFailure failure;
  // A fresh job for each attempt. The request is captured by reference, so changes made between
  // the calls, such as the time limit, take effect.
  auto run = [&] {
    TExportJob job(request);
    return job.Prepare(project, failure) && job.Run(nullptr, failure);
  };
  EXPECT_FALSE(run());
  EXPECT_EQ(failure.kind, TExportFailure::Tool);
  // The tool's own message from its error stream, without the line end.
  EXPECT_EQ(failure.detail, "jpeg2swf: the disk is full");
  EXPECT_EQ(Text(dir / "out.swf"), "earlier");

  // The failing jpeg2swf is still in place, yet the missing tool is what gets reported, so the
  // tools are looked for before any is run.
  fs::remove(programs / "swfcombine");
  EXPECT_FALSE(run());
  EXPECT_EQ(failure.kind, TExportFailure::ToolMissing);
  EXPECT_EQ(failure.file, (programs / "swfcombine").string());

  // swfcombine has to be back, or the attempt would stop at the missing tool and never reach the
  // time limit.
  test::WriteText(programs / "swfcombine", "");
  test::WriteText(programs / "jpeg2swf", "#!/bin/sh\nsleep 20\n");
  request.toolLimit = std::chrono::milliseconds(300);
  EXPECT_FALSE(run());
  EXPECT_EQ(failure.kind, TExportFailure::TimedOut);
  EXPECT_EQ(Text(dir / "out.swf"), "earlier");
}

}  // namespace kav
