/*
 * Both functions throw EInvalidGraphic, the second after Format has put the arguments into the
 * text.
 */
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

void GraphicError(const std::string& message) { throw EInvalidGraphic(message); }

void GraphicErrorEx(std::string_view format, const std::vector<FormatArg>& args) {
  throw EInvalidGraphic(Format(format, args));
}

}  // namespace quarno
