// Registered clipboard formats: each name gets a number from 0xC000 on, in
// the order names are first registered; the same name (ignoring case) gets
// the same number again.
#pragma once

#include <cstdint>
#include <string>

namespace quarno::ole {

std::uint16_t RegisterClipboardFormat(const std::string& name);
// The name of a registered format; "" for numbers never handed out (and for
// the standard formats).
std::string GetClipboardFormatName(std::uint16_t format);

}  // namespace quarno::ole
