/*
 * Runs ReadSwf, and ReadMovieView where a movie can be shown, over a table of byte strings with
 * expected outcomes. ReaderCases loads the table from the file that KAV_SWF_READER_CASES names,
 * and one test goes through it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "swf/MovieView.h"
#include "swf/SwfReader.h"

namespace kav {
namespace {

struct TReaderCase {
  std::string name, viewer, reader;
  std::vector<uint8_t> bytes;
};

// Two digits make a byte, with no separators between them; an odd digit at the end is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The table the page viewer's reader is checked against too.
std::vector<TReaderCase> ReaderCases() {
  std::ifstream in(KAV_SWF_READER_CASES);
  std::vector<TReaderCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TReaderCase c;
    std::string hex;
    // The fields are separated by tabs and must come in this order: name, viewer result, reader
    // result, bytes in hex.
    std::getline(fields, c.name, '\t');
    std::getline(fields, c.viewer, '\t');
    std::getline(fields, c.reader, '\t');
    std::getline(fields, hex, '\t');
    c.bytes = FromHex(hex);
    cases.push_back(c);
  }
  return cases;
}

TEST(SwfReaderCases, TakesAndRefusesWhatTheSharedTableSays) {
  const auto cases = ReaderCases();
  // A table file that cannot be opened gives an empty list, which would pass the loop unnoticed.
  ASSERT_GE(cases.size(), 10u);
  for (const TReaderCase& c : cases) {
    SwfFile file;
    std::string error;
    const bool read = ReadSwf(c.bytes, file, error);
    EXPECT_EQ(read, c.reader == "reads") << c.name << ": " << error;
    if (read && c.viewer.rfind("ok:", 0) == 0) {
      // The frames the viewer shows, and the rows it turns them in, as the movie view reads them.
      TMovieView view;
      ASSERT_TRUE(ReadMovieView(c.bytes, view, error)) << c.name << ": " << error;
      // Four frames in two rows read "ok:4x2"; with a single row it is just "ok:4".
      const std::string got = "ok:" + std::to_string(view.frames.size()) +
                              (view.rows > 1 ? "x" + std::to_string(view.rows) : "");
      EXPECT_EQ(got, c.viewer) << c.name;
    }
  }
}

}  // namespace
}  // namespace kav
