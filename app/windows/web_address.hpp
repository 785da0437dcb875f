// The program's home page, shown in the about box and printed listings and
// opened by the Help menu.
#pragma once

namespace quarno {

inline constexpr const char* kWebSiteAddress = "https://quarno.example.org/";

}  // namespace quarno
