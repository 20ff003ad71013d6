/*
 * Runs the project command through RunCli with string streams in place of the console, and checks
 * its exit status, its output and its error text. Each test first writes a small project file into
 * a temporary folder, then looks at the JSON form, the text form or both. Together they hold the
 * numbering of photos across gaps, the refusal of unusable input and the handling of file
 * encodings.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "common/TextCodec.h"

#include "support/TestSupport.h"
#include "tools/CliCommands.h"

namespace kav {

TEST(CliProject, PrintsTheProjectAsJsonOrText) {
  test::TempDir dir;
  // The content is a single letter and no picture: "exists" depends on the file being there, not
  // on its being decodable. The quotes in the name are there to exercise JSON escaping.
  test::WriteText(dir / "a \"q\".jpg", "x");
  const std::string photo = (dir / "a \"q\".jpg").string();
  // Item 1 has an empty name, so itemCount stays 3 while two items are listed, and the second
  // keeps index 2 from the file. Item 2 has no x or y and gets 0 for both; the absent trimBox
  // section gives 0.05 and 0.95.
  test::WriteText(dir / "p.kvj", "\xEF\xBB\xBF[project]\r\nitemCount=3\r\nitemRotate=9000\r\n[projectItem0]\r\nname=" + photo +
                                     "\r\nx=-12\r\ny=7\r\n[projectItem1]\r\nname=\r\n"
                                     "[projectItem2]\r\nname=C:\\写真\\b.jpg\r\n"
                                     "[guideLine]\r\ncount=1\r\n[guideItem0]\r\ntype=1\r\nscale=0.5\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"project", "--json", (dir / "p.kvj").string()}, out, err), 0) << err.str();
  std::string quoted = photo;
  // The first quote is escaped from the front and the second from the back. A second search from
  // the front would find the quote already escaped. This relies on the folder's own path holding
  // no quotes.
  quoted.replace(quoted.find('"'), 1, "\\\"");
  quoted.replace(quoted.rfind('"'), 1, "\\\"");
  EXPECT_EQ(out.str(), "{\n  \"file\": \"" + (dir / "p.kvj").string() +
                           "\",\n  \"itemCount\": 3,\n  \"items\": [\n"
                           "    {\"index\": 0, \"name\": \"a \\\"q\\\".jpg\", \"path\": \"" + quoted +
                           "\", \"x\": -12, \"y\": 7, \"exists\": true},\n"
                           "    {\"index\": 2, \"name\": \"b.jpg\", \"path\": \"C:\\\\写真\\\\b.jpg\", \"x\": 0, \"y\": 0, "
                           "\"exists\": false}\n  ],\n  \"rotation\": 9000,\n  \"rows\": 1,\n  \"guides\": [\n"
                           "    {\"type\": \"horizontal\", \"scale\": 0.5}\n  ],\n"
                           "  \"trimBox\": {\"p1x\": 0.05, \"p1y\": 0.05, \"p2x\": 0.95, \"p2y\": 0.95},\n"
                           "  \"hotspots\": [],\n"
                           "  \"backdrop\": {\"mode\": \"keep\", \"shadow\": \"keep\", \"evenLight\": false, \"reference\": null}\n}\n");

  std::ostringstream text;
  ASSERT_EQ(RunCli({"project", (dir / "p.kvj").string()}, text, err), 0);
  EXPECT_NE(text.str().find("Photos: 2\n"), std::string::npos);
  EXPECT_NE(text.str().find("  2  C:\\写真\\b.jpg  offset (0, 0)  [missing]\n"), std::string::npos);
  // The file holds hundredths of a degree, so 9000 is told as 90 degrees, and a positive value
  // turns counter-clockwise.
  EXPECT_NE(text.str().find("Rotation: 9000 (90 degrees counter-clockwise)\nRows: 1\n"), std::string::npos);
  EXPECT_NE(text.str().find("Trimming box: (0.05, 0.05) to (0.95, 0.95)\n"), std::string::npos);
}

// Hotspots name their photos as the items list numbers them (here without the file's gap).
TEST(CliProject, ReportsHotspots) {
  test::TempDir dir;
  // Place 1 has no section, so the photo at place 2 becomes item 1 in the report, while place 0
  // stays item 0. The points 2:1.5:2;0:hidden therefore come out with index 1 and then index 0, in
  // the order the file gives them.
  test::WriteText(dir / "p.kvj", "[project]\r\nitemCount=3\r\n[projectItem0]\r\nname=/p/a.jpg\r\n"
                                 "[projectItem2]\r\nname=/p/c.jpg\r\n[hotspots]\r\ncount=1\r\n[hotspot0]\r\n"
                                 "label=the \"lid\"\r\nlink=lid.html\r\npoints=2:1.5:2;0:hidden\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"project", "--json", (dir / "p.kvj").string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("\"hotspots\": [\n    {\"label\": \"the \\\"lid\\\"\", \"link\": \"lid.html\", \"points\": "
                           "[{\"index\": 1, \"x\": 1.5, \"y\": 2}, {\"index\": 0, \"hidden\": true}]}\n  ],\n"),
            std::string::npos)
      << out.str();
  std::ostringstream text;
  ASSERT_EQ(RunCli({"project", (dir / "p.kvj").string()}, text, err), 0);
  EXPECT_NE(text.str().find("Hotspots: 1\n  the \"lid\"  -> lid.html  (keys on 1 0 hidden)\n"), std::string::npos)
      << text.str();
}

TEST(CliProject, RefusesWhatItCannotRead) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Names that are not project files: refused before anything is read, never
  // waited on (a pipe) nor read whole (a folder).
  std::filesystem::create_directory(dir / "folder.kvj");
  // Opening a pipe for reading normally blocks until something writes to it. Nothing does here, so
  // a command that opened it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "pipe.kvj").c_str(), 0600), 0);
  // Numbers no project holds, refused naming their line.
  const std::string head = "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=a.jpg\r\n";
  // 2147483647 still fits a signed 32-bit integer, and 1e308 below is still a finite double. Both
  // parse as numbers, so it is the range check that must refuse them.
  test::WriteText(dir / "far.kvj", head + "x=2147483647\r\n");
  test::WriteText(dir / "box.kvj", head + "[trimBox]\r\np2x=1e308\r\n");
  test::WriteText(dir / "turn.kvj", "[project]\r\nitemRotate=2147483647\r\n");
  // Status 2 stands for a wrong command line, status 1 for a file that cannot be used.
  const Case cases[] = {
      {{"project", (dir / "none.kvj").string()}, 1, "cannot read the project file"},
      {{"project"}, 2, "exactly one project file"},
      {{"project", "--yaml", "p.kvj"}, 2, "unknown option --yaml"},
      {{"project", (dir / "folder.kvj").string()}, 1, "not a project file"},
      {{"project", (dir / "pipe.kvj").string()}, 1, "not a project file"},
      {{"project", (dir / "far.kvj").string()}, 1, "[projectItem0] x=2147483647: out of range"},
      {{"project", (dir / "box.kvj").string()}, 1, "[trimBox] p2x=1e308: out of range"},
      {{"project", (dir / "turn.kvj").string()}, 1, "[project] itemRotate=2147483647: out of range"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, out, err), c.status);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    // A refused call leaves standard output empty, so a script reading the JSON never gets half a
    // document.
    EXPECT_TRUE(out.str().empty());
  }
}

// A file written as UTF-8 without a byte order mark (by another tool) is read
// as UTF-8 when that finds its photos; code page 932 files still read as before.
TEST(CliProject, ReadsUtf8WithoutAMarkAndWritesValidJson) {
  test::TempDir dir;
  // The photo has to exist under its UTF-8 name, since finding it is what decides the encoding of
  // a file without a mark.
  test::WriteText(dir / "写真 ー.jpg", "x");
  const std::string photo = (dir / "写真 ー.jpg").string();
  test::WriteText(dir / "u.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + photo + "\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"project", "--json", (dir / "u.kvj").string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("\"name\": \"写真 ー.jpg\""), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"exists\": true"), std::string::npos) << out.str();
  // "写真" in code page 932, in a project whose own name is no UTF-8 at all.
  const std::string odd = (dir / "s\xFF\xC3.kvj").string();
  test::WriteText(odd, "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=C:\\\x8E\xCA\x90\x5E.jpg\r\n");
  // Empties the stream, or the searches below would also see the first run's output.
  out.str({});
  ASSERT_EQ(RunCli({"project", "--json", odd}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("C:\\\\写真.jpg"), std::string::npos) << out.str();
  EXPECT_TRUE(IsValidUtf8(out.str())) << out.str();
  EXPECT_NE(out.str().find("s\xEF\xBF\xBD\xEF\xBF\xBD.kvj"), std::string::npos) << out.str();
}

}  // namespace kav
