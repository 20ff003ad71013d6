#pragma once
// Conversion between UTF-8 (our internal text) and code page 932 (Shift-JIS
// as Windows writes it), the encoding of project files from the Windows world.
#include <optional>
#include <string>
#include <string_view>

namespace kav {

// nullopt when some character has no code page 932 form of its own; never
// substitutes, not even where the code page would map several characters to one.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
// nullopt when the bytes are not valid code page 932.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

bool IsValidUtf8(std::string_view text);
// The bytes in base64 (RFC 4648, with padding), as a data: address carries them.
std::string Base64(std::string_view bytes);

// Full-width digits and signs (as a Japanese input method types them) as their
// ASCII selves; everything else as it is.
std::string FoldFullWidthDigits(std::string_view utf8);

}  // namespace kav
