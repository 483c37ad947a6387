// Live typing of a dictation by grapheme difference, and the clipboard fallback, against a recording
// stand-in for synthetic input.
#include "base/TextPieces.h"
#include "conversation/LiveTyper.h"
#include "conversation/TextInserter.h"
#include "platform/TextInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Records each call as one entry: "⌫N" for backspaces, "^v" for Ctrl+V, else the typed piece.
class RecordingInput : public platform::TextInput
{
public:
    // Tests switch this off to make synthetic input unavailable; isAvailable reports it unchanged.
    bool available = true;
    // Ordered log that tests compare whole against an expected list, so an extra, missing or
    // reordered call fails.
    QStringList calls;

    [[nodiscard]] bool isAvailable() const override { return available; }
    void typeText(const QString &text) override { calls.append(text); }
    void pressBackspace(int count) override { calls.append(u"⌫%1"_s.arg(count)); }
    void pressChord(Qt::KeyboardModifiers modifiers, char32_t key) override
    {
        // Any modifier set other than exactly Control is recorded with a question mark, so a wrong
        // chord cannot match the expected "^v"; the key is one code point turned into a string.
        calls.append((modifiers == Qt::ControlModifier ? u"^"_s : u"?"_s) + QString::fromUcs4(&key, 1));
    }
    void cancel() override { calls.append(u"✕"_s); }
};

const QString family = u"👨‍👩‍👧‍👦"_s; // four people joined by ZWJ: 11 UTF-16 units
const QString thumbsUp = u"👍🏽"_s; // with a skin tone: 4 units
const QString eAcute = u"e\u0301"_s; // e + combining acute

} // namespace

class TestLiveTyper : public QObject
{
    Q_OBJECT

private slots:
    // Counts are user-perceived characters, not UTF-16 units: "ok " plus thumbsUp is 3 + 1 = 4
    // clusters though it spans 7 units, and CR LF counts as one, so "a\r\nb" gives 3.
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("umlauts and ß") << u"Grüße"_s << 5;
        QTest::newRow("skin tone") << (u"ok "_s + thumbsUp) << 4;
        QTest::newRow("zwj family") << (family + u"!"_s) << 2;
        QTest::newRow("combining mark") << (u"caf"_s + eAcute) << 4;
        QTest::newRow("flags") << u"🇩🇪🇫🇷"_s << 2;
        QTest::newRow("crlf") << u"a\r\nb"_s << 3;
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        const QStringList clusters = TextPieces::graphemes(text);
        QCOMPARE(clusters.size(), count);
        // Joining the clusters must give back the input, so splitting neither drops nor reorders
        // any unit.
        QCOMPARE(clusters.join(QString()), text);
    }

    // Each row: the calls with one Backspace per code point (Linux toolkits), and per cluster (macOS).
    void show_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("clusterCalls");
        const auto row = [](const char *name, const QString &before, const QString &after, const QStringList &calls,
                            std::optional<QStringList> clusterCalls = std::nullopt) {
            // When clusterCalls is left out, both backspace modes expect the same calls, as
            // happens when each deleted character is a single code point.
            QTest::newRow(name) << before << after << calls << clusterCalls.value_or(calls);
        };
        row("extend", u"Hallo Welt"_s, u"Hallo Welt, wie"_s, {u", wie"_s});
        // The common prefix "Hallo W" stays; the three characters of "elt" are erased and "ald" is
        // typed.
        row("correct the tail", u"Hallo Welt"_s, u"Hallo Wald"_s, {u"⌫3"_s, u"ald"_s});
        row("prefix only deletes", u"Hallo Welt"_s, u"Hallo"_s, {u"⌫5"_s});
        row("unchanged", u"Grüße"_s, u"Grüße"_s, {});
        // The common prefix is "Stra", so the two characters of "ße" are erased and "sse" is
        // typed.
        row("ß to ss", u"Straße"_s, u"Strasse"_s, {u"⌫2"_s, u"sse"_s});
        row("umlaut corrected", u"Bär"_s, u"Bar"_s, {u"⌫2"_s, u"ar"_s});
        // thumbsUp is two code points but one cluster, so per code point it takes two backspaces
        // and per cluster one.
        row("emoji with skin tone", u"Super "_s + thumbsUp, u"Super "_s, {u"⌫2"_s}, QStringList{u"⌫1"_s});
        // The space and the family are deleted after the common prefix "Familie": 1 + 7 code
        // points (four people and three joiners) is 8 per code point, and 1 + 1 is 2 per cluster.
        row("zwj family", u"Familie "_s + family, u"Familie!"_s, {u"⌫8"_s, u"!"_s}, QStringList{u"⌫2"_s, u"!"_s});
        // The whole emoji is retyped although its base thumbs-up is unchanged, because texts are
        // compared by cluster, not by code point.
        row("changed skin tone", u"a"_s + thumbsUp, u"a👍🏿"_s, {u"⌫2"_s, u"👍🏿"_s}, QStringList{u"⌫1"_s, u"👍🏿"_s});
        // "e" and "e" plus the combining acute are different clusters, so the plain e is erased
        // and the two-code-point cluster is typed as one piece.
        row("combining mark joins its letter", u"Cafe"_s, u"Caf"_s + eAcute, {u"⌫1"_s, eAcute});
        row("from nothing", QString(), u"Grüß Gott 🙂"_s, {u"Grüß Gott 🙂"_s});
        // "Grüß 🙂" has 6 clusters, and here also 6 code points, so both modes send six backspaces.
        row("to nothing", u"Grüß 🙂"_s, QString(), {u"⌫6"_s});
    }
    void show()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, clusterCalls);
        // Both backspace modes run through the same rows, and each mode gets a fresh input and
        // typer, so nothing typed in one mode leaks into the other.
        for (const auto backspace : {LiveTyper::Backspace::perCodePoint, LiveTyper::Backspace::perCluster}) {
            RecordingInput input;
            LiveTyper typer(input, backspace);
            // The first show sets what is already on screen, and clearing the log leaves only the
            // calls for the change from before to after.
            typer.show(before);
            input.calls.clear();
            typer.show(after);
            QCOMPARE(input.calls, backspace == LiveTyper::Backspace::perCluster ? clusterCalls : calls);
            // typed() must now hold the clusters of after, so the next diff starts from there.
            QCOMPARE(typer.typed(), TextPieces::graphemes(after));
        }
    }

    void longTextGoesOutInPiecesOf20()
    {
        RecordingInput input;
        LiveTyper typer(input);
        // Pieces hold at most 20 UTF-16 units, so these 45 units go out as 20, 20 and 5, and
        // joined they give back the text.
        const QString text = u"Das ist ein Satz mit genau fünfundvierzig Z."_s + u"!"_s;
        QCOMPARE(text.size(), 45);
        typer.show(text);
        QCOMPARE(input.calls.size(), 3);
        QCOMPARE(input.calls.at(0).size(), 20);
        QCOMPARE(input.calls.at(1).size(), 20);
        QCOMPARE(input.calls.at(2).size(), 5);
        QCOMPARE(input.calls.join(QString()), text);
    }

    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("sizes");
        const QString a19(19, u'a');
        QTest::newRow("ascii") << QString(45, u'x') << QList<int>{20, 20, 5};
        // After 19 letters, cutting at 20 would split the emoji's surrogate pair, so the piece
        // ends at 19 and the emoji goes on with "b": 2 + 1 = 3.
        QTest::newRow("surrogate pair at the border") << (a19 + u"😀b"_s) << QList<int>{19, 3};
        // 18 + 4 = 22 is more than 20, and the skin-tone cluster is kept whole, so the break falls
        // before it.
        QTest::newRow("skin tone at the border") << (QString(18, u'a') + thumbsUp) << QList<int>{18, 4};
        // 10 + 11 = 21, so the whole 11-unit family moves into a second piece.
        QTest::newRow("zwj family at the border") << (QString(10, u'a') + family) << QList<int>{10, 11};
        // One cluster longer than a piece: split between code points, never inside a surrogate pair.
        QString stacked = u"a"_s;
        for (int i = 0; i < 12; ++i)
            stacked += QString::fromUcs4(U"\U0001D167", 1); // a combining mark beyond the BMP
        // One cluster of 1 + 12 × 2 = 25 units; the cut at 19 falls after the ninth mark (1 + 9 ×
        // 2), which leaves 3 × 2 = 6.
        QTest::newRow("overlong cluster") << stacked << QList<int>{19, 6};
        QTest::newRow("empty") << QString() << QList<int>{};
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, sizes);
        const QStringList pieces = TextPieces::pieces(text);
        QList<int> actual;
        for (const QString &piece : pieces) {
            actual.append(int(piece.size()));
            // Checking each piece's ends shows that no surrogate pair is split across a border.
            QVERIFY(!piece.back().isHighSurrogate());
            QVERIFY(!piece.front().isLowSurrogate());
        }
        QCOMPARE(actual, sizes);
        QCOMPARE(pieces.join(QString()), text);
    }

    void nothingWithoutSyntheticInput()
    {
        RecordingInput input;
        LiveTyper typer(input);
        typer.show(u"Hallo"_s);
        // Input is switched off only after a first show, to check that a later show sends nothing
        // and leaves typed() at "Hallo".
        input.available = false;
        input.calls.clear();
        typer.show(u"Hallo Welt"_s);
        QVERIFY(input.calls.isEmpty());
        QCOMPARE(typer.typed(), TextPieces::graphemes(u"Hallo"_s));
    }

    void resetTypesFromScratch()
    {
        RecordingInput input;
        LiveTyper typer(input);
        typer.show(u"Hallo"_s);
        // reset forgets what was typed, so the same text goes out in full again instead of giving
        // an empty diff.
        typer.reset();
        input.calls.clear();
        typer.show(u"Hallo"_s);
        QCOMPARE(input.calls, QStringList{u"Hallo"_s});
    }

    // After a stop what arrived is unknown: nothing more is typed until the next dictation starts afresh.
    void stopDropsTheRestUntilReset()
    {
        RecordingInput input;
        LiveTyper typer(input);
        typer.show(u"Hallo"_s);
        typer.stop();
        typer.show(u"Hallo Welt"_s);
        // stop records one cancel, and the show after it adds nothing.
        QCOMPARE(input.calls, (QStringList{u"Hallo"_s, u"✕"_s}));
        typer.reset();
        // Only after reset does typing resume, and "Neu" goes out whole, as if typed from nothing.
        typer.show(u"Neu"_s);
        QCOMPARE(input.calls.last(), u"Neu"_s);
    }

    // ---- clipboard fallback ----

    void insert_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("before"); // empty: nothing on the clipboard
        QTest::addColumn<QString>("meanwhile"); // copied by the user before the restore
        QTest::addColumn<QString>("finally");
        QTest::newRow("restores the earlier text") << true << u"alt"_s << QString() << u"alt"_s;
        QTest::newRow("empty stays empty") << true << QString() << QString() << QString();
        // If the clipboard holds a new copy from the user when the restore runs, that copy is kept
        // and the earlier text is not put back.
        QTest::newRow("user's new copy stays") << true << u"alt"_s << u"kopiert"_s << u"kopiert"_s;
        // Without synthetic input nothing is pasted or scheduled, so the dictated text stays on
        // the clipboard.
        QTest::newRow("without input only the clipboard") << false << u"alt"_s << QString() << u"Grüße 👋"_s;
    }
    void insert()
    {
        QFETCH(bool, available);
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(QString, finally);
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        if (!before.isEmpty())
            clipboard->setText(before);

        RecordingInput input;
        input.available = available;
        // Collects the deferred work instead of running it, so the test decides when the clipboard
        // restore happens.
        std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
        TextInserter inserter(input, *clipboard, [&](std::chrono::milliseconds delay, std::function<void()> run) {
            scheduled.emplace_back(delay, std::move(run));
        });
        const QString text = u"Grüße 👋"_s;
        const auto result = inserter.insert(text);
        // Right after insert, the clipboard holds the dictated text in every row.
        QCOMPARE(clipboard->text(), text);
        if (!available) {
            QCOMPARE(result, TextInserter::Result::clipboardOnly);
            QVERIFY(input.calls.isEmpty());
            QVERIFY(scheduled.empty());
        } else {
            QCOMPARE(result, TextInserter::Result::pasted);
            QCOMPARE(input.calls, QStringList{u"^v"_s});
            QCOMPARE(scheduled.size(), 1u);
            // Exactly one restore is scheduled, 800 ms after the paste chord.
            QCOMPARE(scheduled.front().first, std::chrono::milliseconds(800));
            // The user's copy is placed before the deferred restore runs, like a copy made during
            // the delay.
            if (!meanwhile.isEmpty())
                clipboard->setText(meanwhile);
            scheduled.front().second();
        }
        QCOMPARE(clipboard->text(), finally);
        // An empty expected result means no text on the clipboard at all, not an empty string, so
        // the mime data must lack text.
        if (finally.isEmpty())
            QVERIFY(!clipboard->mimeData() || !clipboard->mimeData()->hasText());
    }
};

QTEST_MAIN(TestLiveTyper)
#include "tst_livetyper.moc"
