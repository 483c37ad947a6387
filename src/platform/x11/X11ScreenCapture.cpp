#include "X11ScreenCapture.h"

#include "base/Logging.h"

#include <QPainter>
#include <QSet>
#include <QSysInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace platform {
namespace {

// X errors of our connection (a window vanishing mid-capture is normal) are counted per thread instead of
// reaching the process-wide handler, which would abort. Only the capturing thread talks on this connection.
thread_local int t_errors = 0;

int countError(Display *, xError *, XExtCodes *, int *returnCode)
{
    ++t_errors;
    *returnCode = 0;
    return 1;
}

// X pixmaps are limited to 16-bit sizes; beyond that the request itself is malformed.
constexpr int maxSide = 32767;

struct Rect
{
    int x, y, width, height;
};

} // namespace

struct X11ScreenCapture::Connection
{
    Display *dpy = nullptr;
    Window root = 0;
    Visual *visual = nullptr;
    int depth = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    Method method = Method::RootImage;
    bool fixes = false;
    bool shm = false;
    XRenderPictFormat *format = nullptr;
    Atom rootPixmapAtoms[2] = {};

    XImage *shmImage = nullptr;
    XShmSegmentInfo shmInfo{};
    // The last frame handed out; its memory is reused once the caller has let go of it, which spares the
    // page faults of a fresh 5 MB buffer on every capture.
    QImage frame;
    // The pointer's image on the server, rebuilt when the cursor changes.
    Picture cursorPicture = 0;
    unsigned long cursorSerial = 0;

    ~Connection()
    {
        releaseShm();
        if (dpy) {
            if (cursorPicture)
                XRenderFreePicture(dpy, cursorPicture);
            XCloseDisplay(dpy);
        }
    }

    void releaseShm()
    {
        if (!shmImage)
            return;
        XShmDetach(dpy, &shmInfo);
        XSync(dpy, False);
        shmImage->data = nullptr;
        XDestroyImage(shmImage);
        shmdt(shmInfo.shmaddr);
        shmImage = nullptr;
    }

    // A shared-memory image of exactly this size, kept between captures of the same size.
    XImage *shmImageOf(int width, int height)
    {
        if (!shm)
            return nullptr;
        if (shmImage && shmImage->width == width && shmImage->height == height)
            return shmImage;
        releaseShm();
        shmInfo = {};
        XImage *image = XShmCreateImage(dpy, visual, depth, ZPixmap, nullptr, &shmInfo, width, height);
        if (!image)
            return nullptr;
        shmInfo.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
        if (shmInfo.shmid < 0) {
            XDestroyImage(image);
            shm = false;
            return nullptr;
        }
        shmInfo.shmaddr = image->data = static_cast<char *>(shmat(shmInfo.shmid, nullptr, 0));
        shmInfo.readOnly = False;
        const int before = t_errors;
        XShmAttach(dpy, &shmInfo);
        XSync(dpy, False);
        // Marked for removal now so the segment goes away with the last detach, even if we crash.
        shmctl(shmInfo.shmid, IPC_RMID, nullptr);
        if (t_errors != before || shmInfo.shmaddr == reinterpret_cast<char *>(-1)) {
            // A remote server cannot share our memory: plain images from now on.
            if (shmInfo.shmaddr != reinterpret_cast<char *>(-1))
                shmdt(shmInfo.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            shm = false;
            qCInfo(lcPlatform) << "screen capture without shared memory";
            return nullptr;
        }
        shmImage = image;
        return image;
    }

    // Copies a 32-bit TrueColor image into an opaque QImage; other layouts are not supported. The masks come
    // from the visual: images of pixmaps carry none.
    QImage toQImage(const XImage *image)
    {
        const bool hostLsb = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        if (image->bits_per_pixel != 32 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00
            || visual->blue_mask != 0xff || (image->byte_order == LSBFirst) != hostLsb)
            return {};
        if (frame.width() != image->width || frame.height() != image->height || !frame.isDetached())
            frame = QImage(image->width, image->height, QImage::Format_RGB32);
        QImage &result = frame;
        if (result.isNull())
            return {};
        for (int y = 0; y < image->height; ++y) {
            const auto *from = reinterpret_cast<const quint32 *>(image->data + qsizetype(y) * image->bytes_per_line);
            auto *to = reinterpret_cast<quint32 *>(result.scanLine(y));
            // The pad byte of a 24-bit pixel is undefined; Qt expects it opaque.
            for (int x = 0; x < image->width; ++x)
                to[x] = from[x] | 0xff000000u;
        }
        return result;
    }

    // Reads a drawable through shared memory where possible.
    QImage read(Drawable drawable, Rect r)
    {
        if (XImage *image = shmImageOf(r.width, r.height)) {
            if (XShmGetImage(dpy, drawable, image, r.x, r.y, AllPlanes))
                return toQImage(image);
            return {};
        }
        XImage *image = XGetImage(dpy, drawable, r.x, r.y, unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        QImage result = toQImage(image);
        XDestroyImage(image);
        return result;
    }

    // The top-level windows (children of the root, i.e. WM frames where there are any) holding these windows.
    QSet<Window> topLevelsOf(const QList<quintptr> &windows) const
    {
        QSet<Window> result;
        for (quintptr id : windows) {
            Window window = id;
            // Depth is bounded: a tree deeper than this is not a desktop.
            for (int depth = 0; window && depth < 32; ++depth) {
                Window rootReturn = 0, parent = 0, *children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
                    break;
                if (children)
                    XFree(children);
                if (parent == root || parent == 0) {
                    result.insert(window);
                    break;
                }
                window = parent;
            }
        }
        return result;
    }

    // Fills the canvas with the wallpaper that desktops publish on the root, else black. The root's own pixels
    // are no background: under redirected windows they hold the composited screen, our windows included.
    void paintBackground(Picture canvas, Rect area)
    {
        const XRenderColor black{0, 0, 0, 0xffff};
        XRenderFillRectangle(dpy, PictOpSrc, canvas, &black, 0, 0, unsigned(area.width), unsigned(area.height));
        for (Atom atom : rootPixmapAtoms) {
            Atom type = 0;
            int bits = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(dpy, root, atom, 0, 1, False, XA_PIXMAP, &type, &bits, &items, &after, &data)
                    != Success
                || !data)
                continue;
            const Pixmap wallpaper =
                (type == XA_PIXMAP && bits == 32 && items == 1) ? Pixmap(*reinterpret_cast<unsigned long *>(data)) : 0;
            XFree(data);
            if (!wallpaper)
                continue;
            XRenderPictureAttributes attributes{};
            attributes.repeat = RepeatNormal;
            const Picture tile = XRenderCreatePicture(dpy, wallpaper, format, CPRepeat, &attributes);
            XRenderComposite(dpy, PictOpSrc, tile, 0, canvas, area.x, area.y, 0, 0, 0, 0, unsigned(area.width),
                             unsigned(area.height));
            XRenderFreePicture(dpy, tile);
            return;
        }
    }

    // Draws every viewable top-level window, bottom to top, from its off-screen pixmap. Windows that are not
    // redirected (the compositor's overlay window, which shows the finished screen) have no pixmap and are
    // left out by that alone.
    void paintWindows(Picture canvas, Rect area, const QSet<Window> &excluded)
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, root, &rootReturn, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            const Window window = children[i];
            if (excluded.contains(window))
                continue;
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, window, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
                continue;
            const int width = a.width + 2 * a.border_width;
            const int height = a.height + 2 * a.border_width;
            if (a.x >= area.x + area.width || a.y >= area.y + area.height || a.x + width <= area.x
                || a.y + height <= area.y)
                continue;
            XRenderPictFormat *windowFormat = XRenderFindVisualFormat(dpy, a.visual);
            if (!windowFormat)
                continue;
            const Pixmap pixmap = XCompositeNameWindowPixmap(dpy, window);
            const Picture picture = XRenderCreatePicture(dpy, pixmap, windowFormat, 0, nullptr);
            const bool translucent = windowFormat->type == PictTypeDirect && windowFormat->direct.alphaMask;
            XRenderComposite(dpy, translucent ? PictOpOver : PictOpSrc, picture, 0, canvas, 0, 0, 0, 0, a.x - area.x,
                             a.y - area.y, unsigned(width), unsigned(height));
            XRenderFreePicture(dpy, picture);
            XFreePixmap(dpy, pixmap);
        }
        if (children)
            XFree(children);
    }

    QImage composed(Rect area, QSize outputSize, const QSet<Window> &excluded)
    {
        const Pixmap canvasPixmap =
            XCreatePixmap(dpy, root, unsigned(area.width), unsigned(area.height), unsigned(depth));
        const Picture canvas = XRenderCreatePicture(dpy, canvasPixmap, format, 0, nullptr);
        paintBackground(canvas, area);
        paintWindows(canvas, area, excluded);
        paintCursor(canvas, area);

        Pixmap resultPixmap = canvasPixmap;
        Pixmap scaledPixmap = 0;
        Picture scaled = 0;
        if (outputSize != QSize(area.width, area.height)) {
            // Scaling on the server keeps the transfer small; padding stops the edges fading to black.
            XTransform transform{{{XDoubleToFixed(double(area.width) / outputSize.width()), 0, 0},
                                  {0, XDoubleToFixed(double(area.height) / outputSize.height()), 0},
                                  {0, 0, XDoubleToFixed(1)}}};
            XRenderSetPictureTransform(dpy, canvas, &transform);
            XRenderSetPictureFilter(dpy, canvas, FilterBilinear, nullptr, 0);
            XRenderPictureAttributes attributes{};
            attributes.repeat = RepeatPad;
            XRenderChangePicture(dpy, canvas, CPRepeat, &attributes);
            scaledPixmap =
                XCreatePixmap(dpy, root, unsigned(outputSize.width()), unsigned(outputSize.height()), unsigned(depth));
            scaled = XRenderCreatePicture(dpy, scaledPixmap, format, 0, nullptr);
            XRenderComposite(dpy, PictOpSrc, canvas, 0, scaled, 0, 0, 0, 0, 0, 0, unsigned(outputSize.width()),
                             unsigned(outputSize.height()));
            resultPixmap = scaledPixmap;
        }
        QImage image = read(resultPixmap, {0, 0, outputSize.width(), outputSize.height()});
        if (scaled) {
            XRenderFreePicture(dpy, scaled);
            XFreePixmap(dpy, scaledPixmap);
        }
        XRenderFreePicture(dpy, canvas);
        XFreePixmap(dpy, canvasPixmap);
        return image;
    }

    // What the root window shows, every window included; the part of `area` off the root stays black.
    QImage rootImage(Rect area, QSize outputSize)
    {
        const int left = qMax(area.x, 0), top = qMax(area.y, 0);
        const int right = qMin(area.x + area.width, rootWidth), bottom = qMin(area.y + area.height, rootHeight);
        QImage image;
        if (left == area.x && top == area.y && right - left == area.width && bottom - top == area.height) {
            image = read(root, area);
        } else {
            image = QImage(area.width, area.height, QImage::Format_RGB32);
            if (image.isNull())
                return {};
            image.fill(Qt::black);
            if (right > left && bottom > top) {
                const QImage visible = read(root, {left, top, right - left, bottom - top});
                if (visible.isNull())
                    return {};
                QPainter painter(&image);
                painter.drawImage(QPoint(left - area.x, top - area.y), visible);
            }
        }
        if (!image.isNull() && image.size() != outputSize)
            image = image.scaled(outputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!image.isNull())
            drawCursor(image, area);
        return image;
    }

    // The pointer's current image over the canvas (X11 screen contents never include it).
    void paintCursor(Picture canvas, Rect area)
    {
        if (!fixes)
            return;
        XFixesCursorImage *cursor = XFixesGetCursorImage(dpy);
        if (!cursor)
            return;
        const int width = cursor->width, height = cursor->height;
        if (width > 0 && height > 0 && width <= 512 && height <= 512
            && (cursorPicture == 0 || cursor->cursor_serial != cursorSerial)) {
            if (cursorPicture)
                XRenderFreePicture(dpy, cursorPicture);
            cursorPicture = uploadCursor(cursor);
            cursorSerial = cursor->cursor_serial;
        }
        if (cursorPicture)
            XRenderComposite(dpy, PictOpOver, cursorPicture, 0, canvas, 0, 0, 0, 0, cursor->x - cursor->xhot - area.x,
                             cursor->y - cursor->yhot - area.y, unsigned(width), unsigned(height));
        XFree(cursor);
    }

    // The same for an image already on our side (the fallback), scaled like the screen.
    void drawCursor(QImage &image, Rect area)
    {
        if (!fixes)
            return;
        XFixesCursorImage *cursor = XFixesGetCursorImage(dpy);
        if (!cursor)
            return;
        if (cursor->width > 0 && cursor->height > 0 && cursor->width <= 512 && cursor->height <= 512) {
            QImage sprite(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < cursor->height; ++y) {
                auto *line = reinterpret_cast<quint32 *>(sprite.scanLine(y));
                for (int x = 0; x < cursor->width; ++x)
                    line[x] = quint32(cursor->pixels[y * cursor->width + x]);
            }
            const double sx = double(image.width()) / area.width;
            const double sy = double(image.height()) / area.height;
            const QRectF target((cursor->x - cursor->xhot - area.x) * sx, (cursor->y - cursor->yhot - area.y) * sy,
                                cursor->width * sx, cursor->height * sy);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, sprite);
        }
        XFree(cursor);
    }

    Picture uploadCursor(const XFixesCursorImage *cursor)
    {
        XRenderPictFormat *argb = XRenderFindStandardFormat(dpy, PictStandardARGB32);
        if (!argb)
            return 0;
        // Xlib hands out the 32-bit premultiplied pixels in longs.
        QList<quint32> pixels(qsizetype(cursor->width) * cursor->height);
        for (qsizetype i = 0; i < pixels.size(); ++i)
            pixels[i] = quint32(cursor->pixels[i]);
        XImage *image = XCreateImage(dpy, visual, 32, ZPixmap, 0, reinterpret_cast<char *>(pixels.data()),
                                     cursor->width, cursor->height, 32, cursor->width * 4);
        if (!image)
            return 0;
        image->byte_order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst;
        const Pixmap pixmap = XCreatePixmap(dpy, root, cursor->width, cursor->height, 32);
        const GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
        XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, cursor->width, cursor->height);
        XFreeGC(dpy, gc);
        image->data = nullptr;
        XDestroyImage(image);
        const Picture picture = XRenderCreatePicture(dpy, pixmap, argb, 0, nullptr);
        // The picture keeps the pixmap alive.
        XFreePixmap(dpy, pixmap);
        return picture;
    }
};

X11ScreenCapture::X11ScreenCapture(QString display, Method preferred)
{
    const QByteArray name = display.toLocal8Bit();
    Display *dpy = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!dpy) {
        qCWarning(lcPlatform) << "screen capture: cannot open the X display";
        return;
    }
    m_x = std::make_unique<Connection>();
    Connection &x = *m_x;
    x.dpy = dpy;
    XESetError(dpy, XAddExtension(dpy)->extension, countError);
    const int screen = DefaultScreen(dpy);
    x.root = RootWindow(dpy, screen);
    x.visual = DefaultVisual(dpy, screen);
    x.depth = DefaultDepth(dpy, screen);
    x.rootWidth = DisplayWidth(dpy, screen);
    x.rootHeight = DisplayHeight(dpy, screen);

    int event = 0, error = 0, major = 0, minor = 0;
    x.fixes = XFixesQueryExtension(dpy, &event, &error) && XFixesQueryVersion(dpy, &major, &minor) && major >= 1;
    int pixmaps = 0;
    x.shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps);
    const bool render = XRenderQueryExtension(dpy, &event, &error) && XRenderQueryVersion(dpy, &major, &minor)
                        && (major > 0 || minor >= 10); // RepeatPad
    x.format = render ? XRenderFindVisualFormat(dpy, x.visual) : nullptr;
    const bool composite = XCompositeQueryExtension(dpy, &event, &error) && XCompositeQueryVersion(dpy, &major, &minor)
                           && (major > 0 || minor >= 2); // NameWindowPixmap
    x.rootPixmapAtoms[0] = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    x.rootPixmapAtoms[1] = XInternAtom(dpy, "_XSETROOT_ID", False);

    if (preferred == Method::Composite && composite && x.format) {
        // Held for the life of the connection: every top-level window keeps an up-to-date off-screen
        // pixmap, even where others cover it. Alongside a compositing manager this changes nothing.
        XCompositeRedirectSubwindows(dpy, x.root, CompositeRedirectAutomatic);
        x.method = Method::Composite;
    }
    XSync(dpy, False);
    qCDebug(lcPlatform) << "screen capture:" << (x.method == Method::Composite ? "composite" : "root image") << "shm"
                        << x.shm << "cursor" << x.fixes;
}

X11ScreenCapture::~X11ScreenCapture() = default;

bool X11ScreenCapture::isConnected() const
{
    return m_x != nullptr;
}

X11ScreenCapture::Method X11ScreenCapture::method() const
{
    return m_x ? m_x->method : Method::RootImage;
}

std::optional<QImage> X11ScreenCapture::capture(QRect area, QSize outputSize, QList<quintptr> excluded)
{
    if (!m_x || area.isEmpty() || outputSize.isEmpty() || area.width() > maxSide || area.height() > maxSide
        || outputSize.width() > maxSide || outputSize.height() > maxSide)
        return std::nullopt;
    Connection &x = *m_x;
    const Rect r{area.x(), area.y(), area.width(), area.height()};
    QImage image =
        x.method == Method::Composite ? x.composed(r, outputSize, x.topLevelsOf(excluded)) : x.rootImage(r, outputSize);
    if (image.isNull() || image.size() != outputSize)
        return std::nullopt;
    return image;
}

} // namespace platform
