/*
 * Table-driven checks of CommandLine::parse and of its usage, help and version texts. Each row
 * gives raw arguments and the action the parse must choose. When a row names a fragment, the error
 * text must contain it, quoted in „“ marks. The rows cover our own options, Qt's options that take
 * a value, and the "--" separator that turns each later argument into an address.
 */
#include "app/CommandLine.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("errorMentions");

        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << QString();
        QTest::newRow("sign-in address") << QStringList{u"tarvopello://auth?token=x"_s} << A::Run << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << A::Help << QString();
        // Help is chosen even when an address comes first, so options are found after non-option
        // arguments too.
        QTest::newRow("short help after an address")
            << QStringList{u"tarvopello://x"_s, u"-h"_s} << A::Help << QString();
        QTest::newRow("version") << QStringList{u"--version"_s} << A::Version << QString();
        QTest::newRow("short version") << QStringList{u"-v"_s} << A::Version << QString();
        QTest::newRow("unknown long") << QStringList{u"--frobnicate"_s} << A::Error << u"„--frobnicate“"_s;
        // An unknown option wins over a later --help: the parse reports the first unknown one
        // instead of showing help.
        QTest::newRow("unknown before help") << QStringList{u"-x"_s, u"--help"_s} << A::Error << u"„-x“"_s;
        QTest::newRow("Qt's option with its value")
            << QStringList{u"-platform"_s, u"offscreen"_s} << A::Run << QString();
        QTest::newRow("Qt's option, value after =") << QStringList{u"--platform=xcb"_s} << A::Run << QString();
        // The value is Qt's, not an option of ours, even when it starts with a dash.
        QTest::newRow("value looking like an option")
            << QStringList{u"-qwindowtitle"_s, u"-x"_s} << A::Run << QString();
        // A Qt option that needs a value fails when the arguments run out, and the error names
        // that option.
        QTest::newRow("Qt's option without its value") << QStringList{u"-platform"_s} << A::Error << u"„-platform“"_s;
        QTest::newRow("after --, addresses only") << QStringList{u"--"_s, u"--help"_s} << A::Run << QString();
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, errorMentions);
        const CommandLine command = CommandLine::parse(arguments);
        QCOMPARE(command.action, action);
        // An empty fragment skips the text check; on a mismatch the actual error text is printed.
        if (!errorMentions.isEmpty())
            QVERIFY2(command.error.contains(errorMentions), qPrintable(command.error));
    }

    void textsNameTheOptions()
    {
        QVERIFY(CommandLine::usage().contains(u"--help"_s) && CommandLine::usage().contains(u"--version"_s));
        // The help text must open with the whole usage text, so usage is its first part.
        QVERIFY(CommandLine::help().startsWith(CommandLine::usage()));
        QVERIFY(CommandLine::version().startsWith(u"Pello "_s));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
