// Writes the mobile template movie into the program folder at build time.
#include <filesystem>
#include <iostream>

#include "common/AtomicFile.h"
#include "tools/MobileTemplate.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kavelin-mobile-template OUT.swf\n";
    return 2;
  }
  const std::filesystem::path target = argv[1];
  std::error_code ec;
  // A bare file name has an empty parent path; with an error code passed that does not throw, and
  // the write below decides success.
  std::filesystem::create_directories(target.parent_path(), ec);
  const std::vector<uint8_t> bytes = kav::MakeMobileTemplate();
  std::string error;
  // The view only points into bytes, which must live through the write.
  if (!kav::WriteFileAtomic(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            error)) {
    std::cerr << "kavelin-mobile-template: " << error << "\n";
    return 1;
  }
  return 0;
}
