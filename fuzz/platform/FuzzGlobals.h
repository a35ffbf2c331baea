#pragma once
// The platform layer has no program-wide objects.
namespace fuzz {
inline void createGlobals() {}
}  // namespace fuzz
