/*
 * Exercises the X11 platform services against the live display: the XDG autostart login item
 * writing, reading and removing its desktop entry, the list of screens and which one is preferred,
 * the permission checks, and which sound-settings program opens for the microphone. Each slot
 * builds its own objects, and temporary directories hold the autostart entry and the fake
 * programs. soundSettings swaps PATH for its own directory and restores it when the slot returns.
 * initTestCase skips the whole run unless the platform is xcb.
 */
#include "platform/Screens.h"
#include "platform/x11/X11Platform.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Status = platform::LoginItem::Status;

// Platform services against the real X server and sound server of the test desktop.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display");
    }

    void autostartEntry()
    {
        QTemporaryDir dir;
        // The path holds a space and a "$1", so the quoting and escaping of the Exec line are put
        // to the test; the file only has to exist, with owner execute permission.
        const QString exe = dir.filePath(u"Mein Pello/pello$1"_s);
        QDir().mkpath(QFileInfo(exe).path());
        QFile binary(exe);
        QVERIFY(binary.open(QIODevice::WriteOnly));
        binary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        binary.close();

        platform::XdgAutostartLoginItem item(dir.filePath(u"autostart"_s), exe);
        QCOMPARE(item.status(), Status::NotRegistered);
        // registerItem reports success as an empty string and failure as a non-empty message, as
        // the missing-executable test below also shows.
        QCOMPARE(item.registerItem(), QString());
        QCOMPARE(item.status(), Status::Enabled);
        QFile entry(item.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        entry.close();
        // Spaces and shell characters stay inside one quoted, escaped argument; the escape's backslash is
        // doubled as the file format demands.
        QVERIFY2(text.contains(u"Exec=\"%1\"\n"_s.arg(dir.filePath(u"Mein Pello/pello\\\\$1"_s))), qPrintable(text));
        QVERIFY2(text.contains(u"\nIcon=de.tarvo.pello\n"_s), qPrintable(text));

        // A user who hid the entry in the desktop's settings has it disabled.
        QVERIFY(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
        entry.close();
        // The status follows the entry file as it is now, so a line appended outside the item
        // already changes it.
        QCOMPARE(item.status(), Status::NotRegistered);

        QCOMPARE(item.unregisterItem(), QString());
        QVERIFY(!QFile::exists(item.entryPath()));
        // Unregistering a second time still returns an empty string, so a missing entry is not
        // treated as an error.
        QCOMPARE(item.unregisterItem(), QString());
    }

    void registrationFailsForMissingExecutable()
    {
        QTemporaryDir dir;
        platform::XdgAutostartLoginItem item(dir.filePath(u"autostart"_s), dir.filePath(u"missing"_s));
        QVERIFY(!item.registerItem().isEmpty());
        QCOMPARE(item.status(), Status::NotRegistered);
    }

    void screensAndPreferred()
    {
        platform::X11Screens screens;
        const QList<platform::ScreenInfo> all = screens.screens();
        QVERIFY(!all.isEmpty());
        const auto preferred = screens.preferredScreen();
        QVERIFY(preferred);
        // No X11 screen has a camera housing: the main screen is preferred.
        QCOMPARE(*preferred, *screens.mainScreen());
        QVERIFY(!preferred->cameraHousing);
        QVERIFY(preferred->frame.width() > 0 && preferred->topInset() >= 0);
        // A point that lies on no screen falls back to the main screen.
        QCOMPARE(screens.screenAt(QPoint(-10000, -10000)), screens.mainScreen());
    }

    void permissions()
    {
        platform::X11PermissionService permissions;
        // Xvfb has XTEST; the sound server's null sink offers a monitor source as input.
        QVERIFY(permissions.isGranted(Permission::Accessibility));
        QVERIFY(permissions.isGranted(Permission::Screen));
        // The microphone is checked only when a sound server is named in PULSE_SERVER.
        if (qEnvironmentVariableIsSet("PULSE_SERVER"))
            QVERIFY(permissions.isGranted(Permission::Microphone));
        // Accessibility has no settings page on X11, so opening one returns false.
        QVERIFY(!permissions.openSystemSettings(Permission::Accessibility));
    }

    // Only the microphone has a settings page on X11: the desktop's sound settings, where one is installed.
    void soundSettings_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("opened"); // program and arguments; empty: nothing to open
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("PulseAudio's mixer") << QStringList{u"pavucontrol"_s} << u"pavucontrol --tab=4"_s;
        QTest::newRow("GNOME") << QStringList{u"gnome-control-center"_s} << u"gnome-control-center sound"_s;
        QTest::newRow("both") << QStringList{u"pavucontrol"_s, u"gnome-control-center"_s}
                              << u"gnome-control-center sound"_s;
    }
    void soundSettings()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, opened);
        QTemporaryDir bin;
        const QString record = bin.filePath(u"opened.txt"_s);
        for (const QString &program : installed) {
            QFile script(bin.filePath(program));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Each fake program writes its own name, with the shell stripping the directory from
            // $0, and its arguments to the record file, overwriting it.
            script.write(u"#!/bin/sh\necho \"${0##*/} $*\" > '%1'\n"_s.arg(record).toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the temporary directory, so only the fake programs can be found; the
        // scope guard puts the old value back on every exit, including a failed check.
        qputenv("PATH", bin.path().toUtf8());
        auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        platform::X11PermissionService permissions;
        // In the "both" row gnome-control-center is expected, so it wins over pavucontrol.
        QCOMPARE(permissions.canOpenSystemSettings(Permission::Microphone), !opened.isEmpty());
        QVERIFY(!permissions.canOpenSystemSettings(Permission::Screen));
        QVERIFY(!permissions.canOpenSystemSettings(Permission::Accessibility));
        QCOMPARE(permissions.openSystemSettings(Permission::Microphone), !opened.isEmpty());
        if (opened.isEmpty())
            return;
        // The program runs as its own process, so the test waits until the record file has content
        // before reading it.
        QTRY_VERIFY(QFileInfo(record).size() > 0);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), opened);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
