#pragma once

namespace kav {
// Registers the pictures compiled into the editor (icons, about picture).
void EnsureResources();
}  // namespace kav
