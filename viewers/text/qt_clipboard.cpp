/*
 * Puts editor text on the desktop clipboard in two forms at once and reads back the richer one it
 * finds. The editor's own block is preferred because it carries the selection mode; plain text
 * comes back without a mode.
 */
#include "viewers/text/qt_clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quarno {

bool TCodeEditQtClipboard::SetBlock(const QString& text, TCodeSelectionMode mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  auto* data = new QMimeData;
  data->setText(text);
  QByteArray block(1, char(mode));
  block += text.toUtf8();
  data->setData(kCodeEditBlockFormat, block);
  // The clipboard takes ownership of data, so it is not deleted here.
  clipboard->setMimeData(data);
  return true;
}

bool TCodeEditQtClipboard::HasText() const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && (data->hasFormat(kCodeEditBlockFormat) || data->hasText());
}

std::optional<TCodeEditClipboard::Block> TCodeEditQtClipboard::GetBlock() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return std::nullopt;
  if (data->hasFormat(kCodeEditBlockFormat)) {
    const QByteArray block = data->data(kCodeEditBlockFormat);
    // A block too short or with an unknown mode is read as plain text.
    if (!block.isEmpty() && static_cast<unsigned char>(block[0]) <= smColumn) {
      return Block{QString::fromUtf8(block.mid(1)), TCodeSelectionMode(block[0])};
    }
  }
  if (data->hasText()) return Block{data->text(), std::nullopt};
  return std::nullopt;
}

}  // namespace quarno
