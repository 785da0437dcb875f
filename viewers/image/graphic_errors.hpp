// The exceptions of the picture library: one for pictures that cannot be
// loaded, one for colour conversion and one for the decoders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

QUARNO_EXCEPTION(EInvalidGraphic, Exception);
QUARNO_EXCEPTION(EColorConversionError, Exception);
QUARNO_EXCEPTION(EGraphicCompression, Exception);

// Texts of the library; "%s" stands for the format's short name.
inline constexpr std::string_view gesInvalidImage =
    "Cannot load image. Invalid or unexpected %s image format.";
inline constexpr std::string_view gesInvalidColorFormat = "Invalid color format in %s file.";
inline constexpr std::string_view gesStreamReadError = "Stream read error in %s file.";
inline constexpr std::string_view gesUnsupportedFeature = "Cannot load image. %s not supported for %s files.";
inline constexpr std::string_view gesCompressionScheme = "The compression scheme is";
inline constexpr std::string_view gesTooLarge =
    "Cannot load image. The %s picture of %u x %u pixels is too large to show.";
inline constexpr std::string_view gesRegistration = "Attempt to register %s twice.";

// Every load failure of the library goes through these two.
[[noreturn]] void GraphicError(const std::string& message);
[[noreturn]] void GraphicErrorEx(std::string_view format, const std::vector<FormatArg>& args);

}  // namespace quarno
