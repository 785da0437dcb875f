// Turning rows of three-byte pixels between red-green-blue and blue-green-red
// order, the step between most files' samples and the bitmap's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

// Writes count pixels to target with the first and third byte of each
// swapped. The two rows are one and the same or apart.
void SwapRedBlue24(const std::uint8_t* source, std::uint8_t* target, std::size_t count);

}  // namespace quarno
