// Thumbnails for the list's thumbnail view: a picture file scaled into a
// framed box, anything else its large icon. One worker makes them one at a
// time, in the order they were asked for, and hands each back to the main
// thread; a new folder's requests make the old ones' results worthless.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>

namespace quarno {

struct ThumbColors {
  QColor face = QColor(0xF0, 0xF0, 0xF0);
  QColor highlight = Qt::white;
  QColor shadow = Qt::gray;
};

// Reads the picture a thumbnail is made of, on the worker thread: a null
// image for a file it does not know or a damaged one; it never raises.
using TThumbPictureReader = QImage (*)(const std::string& path);
// The program hands its picture registry here at start-up, so thumbnails
// show every kind the viewer reads; until then the toolkit's readers serve.
void SetThumbPictureReader(TThumbPictureReader reader);

// The thumbnail of `path` (a picture that loads, scaled to fit when it does
// not), else of `icon` (centred, unscaled), else the frame alone. Safe on any
// thread: it touches images only.
QImage MakeThumbnail(const std::string& path, const QImage& icon, QSize size, const ThumbColors& colors);

class TShellThumbThread : public QObject {
  Q_OBJECT

 public:
  struct Job {
    std::uint64_t generation = 0;
    std::string key;  // which entry it is for
    std::string path;
    QImage icon;  // taken on the main thread: icons are not made elsewhere
    QSize size;
    ThumbColors colors;
  };
  // `deliver` runs on the thread that owns this object, once per job.
  using Deliver = std::function<void(std::uint64_t generation, const std::string& key, const QImage& thumbnail)>;

  explicit TShellThumbThread(Deliver deliver, QObject* owner = nullptr);
  ~TShellThumbThread() override;

  void Queue(Job job);
  // Drops the jobs not yet started; the one in hand finishes and is
  // delivered (its generation tells the receiver it is stale).
  void ClearQueue();
  bool Idle() const;

 private:
  void Run();

  Deliver deliver_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quarno
