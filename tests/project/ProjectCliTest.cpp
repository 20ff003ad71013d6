#include <gtest/gtest.h>

#include <sstream>

#include "support/TestSupport.h"
#include "tools/CliCommands.h"

namespace kav {

TEST(CliProject, PrintsTheProjectAsJsonOrText) {
  test::TempDir dir;
  test::WriteText(dir / "a \"q\".jpg", "x");
  const std::string photo = (dir / "a \"q\".jpg").string();
  test::WriteText(dir / "p.kvj", "\xEF\xBB\xBF[project]\r\nitemCount=3\r\nitemRotate=9000\r\n[projectItem0]\r\nname=" + photo +
                                     "\r\nx=-12\r\ny=7\r\n[projectItem1]\r\nname=\r\n"
                                     "[projectItem2]\r\nname=C:\\写真\\b.jpg\r\n"
                                     "[guideLine]\r\ncount=1\r\n[guideItem0]\r\ntype=1\r\nscale=0.5\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"project", "--json", (dir / "p.kvj").string()}, out, err), 0) << err.str();
  std::string quoted = photo;
  quoted.replace(quoted.find('"'), 1, "\\\"");
  quoted.replace(quoted.rfind('"'), 1, "\\\"");
  EXPECT_EQ(out.str(), "{\n  \"file\": \"" + (dir / "p.kvj").string() +
                           "\",\n  \"itemCount\": 3,\n  \"items\": [\n"
                           "    {\"index\": 0, \"name\": \"a \\\"q\\\".jpg\", \"path\": \"" + quoted +
                           "\", \"x\": -12, \"y\": 7, \"exists\": true},\n"
                           "    {\"index\": 2, \"name\": \"b.jpg\", \"path\": \"C:\\\\写真\\\\b.jpg\", \"x\": 0, \"y\": 0, "
                           "\"exists\": false}\n  ],\n  \"rotation\": 9000,\n  \"guides\": [\n"
                           "    {\"type\": \"horizontal\", \"scale\": 0.5}\n  ],\n"
                           "  \"trimBox\": {\"p1x\": 0.05, \"p1y\": 0.05, \"p2x\": 0.95, \"p2y\": 0.95}\n}\n");

  std::ostringstream text;
  ASSERT_EQ(RunCli({"project", (dir / "p.kvj").string()}, text, err), 0);
  EXPECT_NE(text.str().find("Photos: 2\n"), std::string::npos);
  EXPECT_NE(text.str().find("  2  C:\\写真\\b.jpg  offset (0, 0)  [missing]\n"), std::string::npos);
  EXPECT_NE(text.str().find("Rotation: 9000 (90 degrees counter-clockwise)\n"), std::string::npos);
  EXPECT_NE(text.str().find("Trimming box: (0.05, 0.05) to (0.95, 0.95)\n"), std::string::npos);
}

TEST(CliProject, RefusesWhatItCannotRead) {
  test::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"project", (dir / "none.kvj").string()}, 1, "cannot read the project file"},
      {{"project"}, 2, "exactly one project file"},
      {{"project", "--yaml", "p.kvj"}, 2, "unknown option --yaml"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, out, err), c.status);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
  }
}

}  // namespace kav
