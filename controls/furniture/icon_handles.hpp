// Icon pictures made into icons that suit the display, the size of an icon, and
// the clipboard format under which the program copies and pastes icons.
#pragma once

#include <string>

#include <QIcon>
#include <QSize>

class QMimeData;

namespace quarno {

// The platform's standard icon size (its SM_CXICON x SM_CYICON).
inline constexpr int kStandardIconSize = 32;

// Bits per pixel of the primary screen (24 without one).
int ScreenColorDepth();

// A new icon from the bytes of an icon file. Type 0 gives the program's default
// application icon; type 1 the entry that suits a display of `bits_per_pixel`
// (the first entry when none does), stretched to the standard icon size; any
// other type (a cursor) the picture as it stands. A stream that cannot be read
// gives a null icon and, when asked, the reason.
QIcon IconHandleFromPicture(const std::string& icon_file, int bits_per_pixel,
                            std::string* error = nullptr);
QIcon IconHandleFromPicture(const std::string& icon_file, std::string* error = nullptr);

// The icon's size; the standard icon size for an icon with no picture.
QSize IconSize(const QIcon& icon);

// The clipboard format registered for icons.
extern const char* const kIconMimeType;
void SetIconMimeData(QMimeData& data, const std::string& icon_file);
// The icon file held under the icon format; false when there is none.
bool IconFileFromMimeData(const QMimeData& data, std::string& icon_file);

}  // namespace quarno
