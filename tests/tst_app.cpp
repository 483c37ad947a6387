#include "support/Xdotool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The whole desktop as the compositor shows it.
QImage screenshot()
{
    QProcess import;
    import.start(u"import"_s, {u"-window"_s, u"root"_s, u"png:-"_s});
    if (!import.waitForFinished(10000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

bool allBlack(const QImage &image, const QRect &area)
{
    if (image.isNull())
        return false;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QRgb p = image.pixel(x, y); qRed(p) > 3 || qGreen(p) > 3 || qBlue(p) > 3)
                return false;
    return true;
}
} // namespace

// The real executable, started like a user would.
class TestApp : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_home.filePath(u"run"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        return env;
    }

    void start(QProcess &process, const QStringList &args, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(PELLO_BINARY));
        process.setArguments(args);
        process.start();
        QVERIFY(process.waitForStarted());
    }

    static bool notchShown() { return !xdotoolOutput({u"search"_s, u"--name"_s, u"^Pello$"_s}).isEmpty(); }

    // Waits by the wall clock, not by counted steps (each search is a process start of its own, and a first start
    // on a loaded machine compiles every view); gives up at once when the program has ended.
    static bool waitForNotch(QProcess &pello, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        while (!notchShown()) {
            if (pello.state() != QProcess::Running || deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    // The notch sits at the top centre of the screen.
    static int screenCentre() { return xdotoolOutput({u"getdisplaygeometry"_s}).section(u' ', 0, 0).toInt() / 2; }

private Q_SLOTS:

    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs an X display and xdotool");
        QDir().mkpath(m_home.filePath(u"run"_s));
        QFile::setPermissions(m_home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Past the first-run window, which is not under test here.
        QSettings(m_home.filePath(u"config/Tarvo/Pello.conf"_s), QSettings::IniFormat)
            .setValue(u"onboardingDone"_s, true);
    }

    void secondStartDoesNotRunTwice()
    {
        QProcess first;
        start(first, {}, environment());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_home.filePath(u"run"_s)).entryList({u"*.sock"_s}, QDir::System).size() == 1,
                                 10000);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        start(second, {u"tarvopello://auth?code=1"_s}, environment());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(5000));
        // Nothing secret from the hand-over reaches the log.
        QVERIFY(!first.readAllStandardError().contains("code=1"));
    }

    // With the real mouse: a right click on the notch opens its menu, whose last entry reaches below the
    // notch's shape; choosing it ends the process.
    void quitFromTheMenu()
    {
        QProcess pello;
        start(pello, {}, environment());
        // The log is read only on failure (QVERIFY2 evaluates its text either way), leaving it for later checks.
        const bool shown = waitForNotch(pello);
        QVERIFY2(shown, shown ? "" : pello.readAllStandardError().constData());
        const int centre = screenCentre();
        QVERIFY(centre > 0);
        QVERIFY(xdotool({u"mousemove"_s, QString::number(centre), u"8"_s, u"click"_s, u"3"_s}));
        // The menu hangs from the pointer: 5 of padding, "Chat" and "Einstellungen" 26 each, a 9-high
        // divider, then "Tarvo Pello beenden", below the hovered shape (24 + 42 high).
        const int quitY = 8 + 5 + 26 + 26 + 9 + 13;
        QTRY_COMPARE_WITH_TIMEOUT(screenshot().pixelColor(centre + 190, quitY), QColor(9, 9, 12), 5000);
        QVERIFY(xdotool({u"mousemove"_s, QString::number(centre + 60), QString::number(quitY)}));
        QTest::qWait(100); // the entry lights up under the pointer
        QVERIFY(xdotool({u"click"_s, u"1"_s}));
        QVERIFY2(pello.waitForFinished(5000), "still running after choosing to quit");
        QCOMPARE(pello.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pello.exitCode(), 0);
    }

    // Under a Wayland session Pello runs through XWayland and says what that leaves out: once in its log,
    // and in a notice that opens the notch into its card.
    void waylandIsSaid()
    {
        QProcessEnvironment env = environment();
        env.insert(u"WAYLAND_DISPLAY"_s, u"wayland-0"_s);
        env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
        env.remove(u"QT_QPA_PLATFORM"_s); // Pello picks X11 itself
        QProcess pello;
        start(pello, {}, env);
        const bool shown = waitForNotch(pello);
        QVERIFY2(shown, shown ? "" : pello.readAllStandardError().constData());
        const int centre = screenCentre();
        QVERIFY(centre > 0);
        QVERIFY(xdotool({u"mousemove"_s, u"10"_s, u"900"_s})); // no hovering: only the notice opens the card
        // The card is 490 × 100 under no top panel; its sides inside the rounded corners stay clear of text.
        const QRect leftSide(centre - 245 + 16, 30, 8, 50);
        const QRect rightSide(centre + 245 - 24, 40, 8, 40);
        QTRY_VERIFY_WITH_TIMEOUT(allBlack(screenshot(), leftSide) && allBlack(screenshot(), rightSide), 8000);

        pello.terminate();
        QVERIFY(pello.waitForFinished(5000));
        const QString log = QString::fromUtf8(pello.readAllStandardError());
        QCOMPARE(log.count(u"Wayland session"_s), 1);
        QVERIFY2(log.contains(u"XWayland"_s) && log.contains(u"X11 windows"_s), qPrintable(log));
    }

    void renderSwitchEndsTheProcess()
    {
        QProcessEnvironment env = environment();
        env.insert(u"PELLO_SNAPSHOTS"_s, m_home.filePath(u"shots"_s));
        QProcess process;
        start(process, {}, env);
        // Every snapshot is rendered first, each a scene of its own; on a busy machine that takes a while.
        QVERIFY(process.waitForFinished(60'000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
