/*
 * Makes framed thumbnails on one worker thread fed by a locked queue. Queue adds a job and wakes
 * Run, which takes the oldest, draws it with MakeThumbnail and posts the image to the owner's
 * event loop, where deliver_ is called. The lock guards the queue and the busy and stopping flags,
 * and is not held while a picture is drawn.
 */
#include "shell/shell_thumb_thread.hpp"

#include <atomic>

#include <QImageReader>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include <sys/stat.h>

namespace quarno {
namespace {

// Atomic because it can be set on one thread while the worker reads it.
std::atomic<TThumbPictureReader> picture_reader{nullptr};

QImage LoadPicture(const std::string& path) {
  struct stat st;
  // Only regular files are opened; a folder or a pipe gives a null image, and the icon is used
  // instead.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (const TThumbPictureReader reader = picture_reader.load()) return reader(path);
  QImageReader reader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  reader.setDecideFormatFromContent(true);
  return reader.read();  // a null image for what is no picture or is damaged
}

}  // namespace

void SetThumbPictureReader(TThumbPictureReader reader) { picture_reader.store(reader); }

QImage MakeThumbnail(const std::string& path, const QImage& icon, QSize size, const ThumbColors& colors) {
  const int w = size.width(), h = size.height();
  QImage thumb(size, QImage::Format_RGB32);
  thumb.fill(colors.face);
  QImage picture = LoadPicture(path);
  if (picture.isNull()) picture = icon;
  QPainter painter(&thumb);
  if (!picture.isNull()) {
    const int pw = picture.width(), ph = picture.height();
    // Two pixels of each dimension are kept back for the frame. A smaller picture is centred and
    // not enlarged.
    if (pw <= w - 2 && ph <= h - 2) {
      painter.drawImage(QPoint((w - 2 - pw) / 2, (h - 2 - ph) / 2), picture);
    } else {
      double rw = static_cast<double>(w - 2) / pw;
      double rh = static_cast<double>(h - 2) / ph;
      QRect target;
      // The tighter side sets the scale. In a 102 by 102 box a 400 by 200 picture has ratios 0.25
      // and 0.5, so it becomes 100 by 50 with its top at 25.
      if (rw > rh) {
        int fit = static_cast<int>(pw * rh);
        int left = (w - 2 - fit) / 2;
        target = QRect(QPoint(left, 0), QPoint(left + fit - 1, h - 2 - 1));
      } else {
        int fit = static_cast<int>(ph * rw);
        int top = (h - 2 - fit) / 2;
        target = QRect(QPoint(0, top), QPoint(w - 2 - 1, top + fit - 1));
      }
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, picture);
    }
  }
  // Two frames: face and black outside, highlight and shadow inside.
  auto frame = [&](int inset, const QColor& top_left, const QColor& bottom_right) {
    int l = inset, t = inset, r = w - 1 - inset, b = h - 1 - inset;
    painter.setPen(top_left);
    painter.drawLine(l, b, l, t);
    painter.drawLine(l, t, r, t);
    painter.setPen(bottom_right);
    painter.drawLine(r, t, r, b);
    painter.drawLine(r, b, l, b);
  };
  frame(0, colors.face, Qt::black);
  frame(1, colors.highlight, colors.shadow);
  painter.end();
  return thumb;
}

TShellThumbThread::TShellThumbThread(Deliver deliver, QObject* owner) : QObject(owner), deliver_(std::move(deliver)) {
  // Started in the body, when every member Run uses has been constructed.
  worker_ = std::thread([this] { Run(); });
}

TShellThumbThread::~TShellThumbThread() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  worker_.join();  // the worker never waits for this thread: no deadlock
}

void TShellThumbThread::Queue(Job job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void TShellThumbThread::ClearQueue() {
  std::lock_guard<std::mutex> guard(lock_);
  queue_.clear();
}

bool TShellThumbThread::Idle() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_.empty() && !busy_;
}

void TShellThumbThread::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // Cleared only after the last image was posted, so Idle can be true while a delivery still
      // waits in the event loop.
      busy_ = false;
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the removal, so Idle cannot miss the job in hand.
      busy_ = true;
    }
    QImage thumb = MakeThumbnail(job.path, job.icon, job.size, job.colors);
    // Handed back through the event loop; dropped when this object is gone.
    QMetaObject::invokeMethod(
        this, [this, generation = job.generation, key = job.key, thumb] { deliver_(generation, key, thumb); },
        Qt::QueuedConnection);
  }
}

}  // namespace quarno
