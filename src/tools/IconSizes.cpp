// Build tool: scales the rendered 1024-pixel application icon to the desktop's icon sizes.
//   pello_iconsizes MASTER.png HICOLOR_DIR NAME SIZE...
// writes HICOLOR_DIR/<size>x<size>/apps/NAME.png for each size.
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fputs("usage: pello_iconsizes MASTER.png HICOLOR_DIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QImage master(QString::fromLocal8Bit(argv[1]));
    if (master.isNull() || master.width() != master.height()) {
        std::fprintf(stderr, "pello_iconsizes: %s is not a square image\n", argv[1]);
        return 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || size > master.width()) {
            std::fprintf(stderr, "pello_iconsizes: bad size %s\n", argv[i]);
            return 1;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        // Area averaging: every source pixel counts, so thin edges stay even at 16 pixels.
        const QImage scaled = master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!root.mkpath(folder)
            || !scaled.save(root.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")))) {
            std::fprintf(stderr, "pello_iconsizes: could not write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
