// picture-to-pam FILE OUT.pam: decodes any picture the registry takes and
// writes its pixels as a PAM file (RGB_ALPHA when the picture has an alpha
// channel, else RGB; 8 bits). Exit 1 with the library's message on a file it
// refuses, 2 on wrong use. The interop tests compare its output with what
// other programs decode from the same files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <QImage>

#include "platform/base/exceptions.hpp"
#include "viewers/image/picture.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: picture-to-pam FILE OUT.pam\n";
    return 2;
  }
  // The toolkit's readers load as plugins, and a metafile's text needs the
  // font database, which only a GUI application has: the same the viewer
  // draws with, on the offscreen platform unless the caller asks for another.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The first line on stderr is the library's message; the toolkit's notes
  // on its own setting up (no runtime folder and the like) are not.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
  });
  QGuiApplication app(argc, argv);
  quarno::TPicture picture;
  try {
    picture.LoadFromFile(argv[1]);
  } catch (const quarno::Exception& e) {
    std::cerr << e.Message() << "\n";
    return 1;
  }
  const QImage image = picture.Graphic()->ToQImage();
  const bool alpha = image.hasAlphaChannel();
  const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  std::ofstream out(argv[2], std::ios::binary);
  out << "P7\nWIDTH " << pixels.width() << "\nHEIGHT " << pixels.height() << "\nDEPTH " << (alpha ? 4 : 3)
      << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  const int row_bytes = pixels.width() * (alpha ? 4 : 3);
  for (int y = 0; y < pixels.height(); ++y)
    out.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), row_bytes);
  out.close();
  if (!out) {
    std::cerr << "Cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
