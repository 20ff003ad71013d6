// libFuzzer target: reading a project file must end on any input, and what
// was read must survive being written and read again: the text written from
// the first reading equals the text written from the second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/project/PrjRead.h"
#include "editor/project/PrjSave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kav::TProjectState first, second;
  std::string error;
  if (!kav::ReadProjectBytes(bytes, first, error)) return 0;
  const kav::TIniFile written = kav::ProjectToIni(first);
  if (!kav::ReadProjectBytes(written.ToFileBytes(), second, error)) {
    std::fprintf(stderr, "its own file refused: %s\n", error.c_str());
    std::abort();
  }
  const std::string again = kav::ProjectToIni(second).ToText();
  if (again != written.ToText()) {
    std::fprintf(stderr, "changed on the way:\n%s\n----\n%s\n", written.ToText().c_str(), again.c_str());
    std::abort();
  }
  return 0;
}
