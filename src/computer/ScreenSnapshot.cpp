/*
 * Takes a JPEG screenshot of one screen for the agent: capture picks the screen, works out the
 * scaled output size and the native capture area, then hands a Job to a one-thread pool. There the
 * capture object grabs the pixels, the user's ink is drawn on and turbojpeg encodes them. The
 * result comes back through a QFuture that the coroutine awaits, and a successful shot records the
 * frame it was taken of. The worker reads only its Job copy and the capture object, so the capture
 * object must outlive every queued job.
 */
#include "ScreenSnapshot.h"

#include "base/Ink.h"
#include "base/Logging.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QPromise>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

namespace {

// Everything the worker needs, held by value so the worker shares no state with the calling
// thread.
struct Job
{
    QRect area; // native pixels
    QSize outputSize;
    // Native ids of the application's own windows, handed to the capture as its excluded list.
    QList<quintptr> excluded;
    ScreenSnapshot::Strokes ink;
};

struct Rendered
{
    QByteArray jpeg;
    QSize size;
};

// Runs on the worker thread: touches nothing but the capture object and its arguments.
std::optional<Rendered> render(platform::ScreenCapture &capture, const Job &job)
{
    std::optional<QImage> image = capture.capture(job.area, job.outputSize, job.excluded);
    // A failed or null capture and an empty JPEG all end as none; the caller cannot tell them
    // apart.
    if (!image || image->isNull())
        return std::nullopt;
    ScreenSnapshot::drawInk(*image, job.ink);
    QByteArray jpeg = ScreenSnapshot::encodeJpeg(*image);
    if (jpeg.isEmpty())
        return std::nullopt;
    // The size reported is the captured image's own, not the requested output size.
    return Rendered{std::move(jpeg), image->size()};
}

QFuture<std::optional<Rendered>> renderOn(QThreadPool &pool, platform::ScreenCapture *capture, Job job)
{
    // The promise is shared by the returned future and the queued task, so it stays alive until
    // the task has finished it.
    auto promise = std::make_shared<QPromise<std::optional<Rendered>>>();
    QFuture<std::optional<Rendered>> future = promise->future();
    // Starting before queueing puts the future into the running state before any result can
    // arrive.
    promise->start();
    // The job is moved into the task; the capture is held as a raw pointer, which the destructor's
    // waitForDone keeps valid.
    pool.start([promise, capture, job = std::move(job)] {
        promise->addResult(render(*capture, job));
        promise->finish();
    });
    return future;
}

std::optional<platform::ScreenInfo> chooseScreen(const platform::Screens &screens, std::optional<QRect> frame)
{
    // A requested frame must equal a screen's frame exactly; an unknown one falls back to the main
    // screen rather than failing.
    if (frame) {
        for (const platform::ScreenInfo &screen : screens.screens()) {
            if (screen.frame == *frame)
                return screen;
        }
        return screens.mainScreen();
    }
    // Without a requested frame, the screen under the mouse pointer is taken.
    return screens.screenAt(screens.mouseLocation());
}

} // namespace

ScreenSnapshot::ScreenSnapshot(platform::Screens &screens, platform::PermissionService &permissions,
                               const platform::OwnWindows &ownWindows, std::unique_ptr<platform::ScreenCapture> capture,
                               QObject *parent)
    : QObject(parent)
    , m_screens(screens)
    , m_permissions(permissions)
    , m_ownWindows(ownWindows)
    , m_capture(std::move(capture))
{
    // A single thread makes captures run one after another, never two at once against the same
    // capture object.
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("ScreenSnapshot"));
}

ScreenSnapshot::~ScreenSnapshot()
{
    // The worker uses the capture object, which goes next.
    m_worker.waitForDone();
}

QCoro::Task<std::optional<ScreenSnapshot::Image>> ScreenSnapshot::capture(int maxWidth,
                                                                          std::optional<QRect> screenFrame, Strokes ink)
{
    // Without a capture backend or screen-recording permission no job is queued.
    if (!m_capture || !m_permissions.isGranted(Permission::Screen))
        co_return std::nullopt;
    const std::optional<platform::ScreenInfo> screen = chooseScreen(m_screens, screenFrame);
    if (!screen || screen->frame.isEmpty())
        co_return std::nullopt;

    const QRect frame = screen->frame;
    // Example: maxWidth 1280 on a 2560 × 1440 frame gives scale 0.5 and an output of 1280 × 720.
    const double scale = scaleFor(maxWidth, frame.width());
    Job job;
    job.outputSize = outputSize(frame.size(), scale);
    // A zero scale from a non-positive maxWidth yields an empty size and ends here.
    if (job.outputSize.isEmpty())
        co_return std::nullopt;
    // Qt's logical screen geometry keeps the native top-left and divides the size by the pixel ratio.
    const double ratio = screen->devicePixelRatio > 0 ? screen->devicePixelRatio : 1.0;
    // Example: a 1512 × 982 logical frame at ratio 2 becomes a 3024 × 1964 native area with the
    // same top-left.
    job.area = QRect(frame.topLeft(), QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
    // The window ids are read on this thread while the job is built.
    job.excluded = m_ownWindows.nativeIds();
    job.ink = std::move(ink);

    QPointer<ScreenSnapshot> self(this);
    const std::optional<Rendered> rendered = co_await renderOn(m_worker, m_capture.get(), std::move(job));
    // A destroyed snapshotter or a failed render returns none and leaves the last frame unchanged.
    if (!self || !rendered)
        co_return std::nullopt;

    // Recorded only after a successful shot, so the last frame always belongs to the latest
    // delivered image.
    m_lastScreenFrame = frame;
    Q_EMIT lastScreenFrameChanged();
    co_return Image{rendered->jpeg, rendered->size.width(), rendered->size.height(), scale, frame};
}

double ScreenSnapshot::scaleFor(int maxWidth, int screenWidth)
{
    if (maxWidth <= 0 || screenWidth <= 0)
        return 0;
    // Never enlarges: a 1000-wide screen with maxWidth 1280 keeps scale 1.
    return std::min(double(maxWidth) / screenWidth, 1.0);
}

QSize ScreenSnapshot::outputSize(QSize screen, double scale)
{
    // The epsilon keeps 1512 × (1440 / 1512) from truncating to 1439.
    constexpr double epsilon = 1e-9;
    return {int(screen.width() * scale + epsilon), int(screen.height() * scale + epsilon)};
}

void ScreenSnapshot::drawInk(QImage &image, const Strokes &ink)
{
    if (ink.isEmpty() || image.isNull())
        return;
    QPainter painter(&image);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen width scales with the image, a 360th of its width but at least 4 pixels: 1280 wide
    // gives 4, 2880 wide gives 8.
    const double width = std::max(image.width() / 360.0, 4.0);
    painter.setPen(QPen(QColor::fromRgb(Ink::color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const Stroke &stroke : ink) {
        QPolygonF line;
        line.reserve(stroke.size());
        for (const QPointF &point : stroke) {
            // Points are fractions of the image; non-finite ones are dropped, and a stroke left
            // with fewer than two points is not drawn.
            if (std::isfinite(point.x()) && std::isfinite(point.y()))
                line.append(QPointF(point.x() * image.width(), point.y() * image.height()));
        }
        if (line.size() >= 2)
            painter.drawPolyline(line);
    }
}

QByteArray ScreenSnapshot::encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    // Qt's 32-bit pixels are one native-endian word: B, G, R, X in memory on little-endian machines.
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    // TJPF_BGRX on little-endian machines and TJPF_XRGB otherwise both describe the same Qt pixel
    // word, so the padding or alpha byte is ignored.
    const int format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    tjhandle encoder = tjInitCompress();
    if (!encoder)
        return {};
    unsigned char *out = nullptr;
    unsigned long size = 0;
    // 4:2:0 chroma subsampling and the fast DCT favour speed; the row stride comes from the image,
    // so padded rows are read correctly.
    const int failed = tjCompress2(encoder, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                                   pixels.height(), format, &out, &size, TJSAMP_420, quality, TJFLAG_FASTDCT);
    QByteArray jpeg;
    if (failed)
        qCDebug(lcComputer) << "JPEG encoding failed:" << tjGetErrorStr2(encoder);
    else
        jpeg = QByteArray(reinterpret_cast<const char *>(out), qsizetype(size));
    // The buffer is freed and the encoder destroyed on both paths, since the QByteArray holds its
    // own copy of the bytes.
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}
