#pragma once
// Places one movie into a named instance of another (a template): the character
// that the instance shows is replaced by a sprite playing the movie, fitted to
// the character's area. The movie's characters are renumbered after the
// template's and defined where the replaced character was.
#include <cstdint>
#include <string>
#include <vector>

#include "swf/SwfReader.h"

namespace kav {

// Fails with a reason for unreadable input, a template without the instance,
// or a movie using tags whose characters cannot be moved safely.
bool CombineSwf(const std::vector<uint8_t>& templ, const std::string& instance, const std::vector<uint8_t>& movie,
                std::vector<uint8_t>& out, std::string& error);

// The name given by a PlaceObject2 or PlaceObject3 record, empty when it has none.
bool PlacedInstance(const SwfTag& tag, std::string& name, uint16_t& characterId, bool& hasCharacter);

}  // namespace kav
