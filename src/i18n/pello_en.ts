<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de">
<context>
    <name>AboutPage</name>
    <message>
        <source>Tarvo Pello</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version 0.2 · Alpha</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beim Anmelden starten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello beenden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Er startet wieder, wenn du die App öffnest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kosten dieser Sitzung (intern)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pro Gesprächsminute, gemessen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AboutPageController</name>
    <message>
        <source>Pello ist immer da, ohne dass du ihn öffnest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nur für Tests: Dev nutzt %1 und ein eigenes Konto.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stimme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gesamt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountClient</name>
    <message>
        <source>Anmeldung fehlgeschlagen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google-Anmeldung fehlgeschlagen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountError</name>
    <message>
        <source>Keine Verbindung zu Tarvo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvo antwortet gerade nicht (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dein Kontingent für diesen Monat ist aufgebraucht. Mit Pro geht es weiter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitte melde dich zuerst an.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anmeldung abgebrochen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Anmeldung kann nicht gespeichert werden: Es ist kein Schlüsselbund (Secret Service, z. B. GNOME Keyring oder KWallet) erreichbar.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountPage</name>
    <message>
        <source>Konto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abmelden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diesen Monat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wird geladen …</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccountPageModel</name>
    <message>
        <source>Gespräch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diktat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computer-Aktionen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 $</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 Min. Gespräch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 Min. Diktat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 Computer-Aktionen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 $</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>600 Min. Gespräch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diktat unbegrenzt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integrationen, 10 Aufgaben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ultra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 $</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.000 Min. Gespräch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10.000 Computer-Aktionen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aufgaben unbegrenzt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>Eigener Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello läuft über XWayland: Sprechen mit Strg+Alt, Diktieren, Tippen und Bildschirmfotos erreichen nur X11-Programme, keine Wayland-Fenster.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ohne XWayland funktionieren Sprechen mit Strg+Alt, Diktieren, Tippen und Bildschirmfotos nicht.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BackendOrigin</name>
    <message>
        <source>PELLO_API_BASE muss eine https-Adresse ohne Pfad sein, z. B. https://pello.example.org:8443. Es bleibt beim eingebauten Server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PELLO_API_CA nennt keine lesbare PEM-Datei mit Zertifikaten: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatComposer</name>
    <message>
        <source>Schreib Pello …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Senden</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatEmptyState</name>
    <message>
        <source>Frag einfach.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello sieht deinen Bildschirm, wenn du fragst. Er erklärt, zeigt und zeichnet – oder macht es für dich.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>halten und sprechen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>halten und diktieren</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatMessage</name>
    <message>
        <source>gesprochen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatMessageList</name>
    <message>
        <source>PELLO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChatView</name>
    <message>
        <source>Du</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erklär mir, was ich hier gerade sehe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zeig mir Schritt für Schritt, wie ich eine Ebene in After Effects animiere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Öffne Firefox und such mir einen Flug nach Lissabon im Mai.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>unbekannte Option „%1“</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>der Option „%1“ fehlt ihr Wert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aufruf: pello [--help] [--version] [tarvopello:-Adresse]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello, der Sprachassistent oben in der Mitte des Bildschirms: Strg und Alt gedrückt halten und
reden, Strg allein gedrückt halten und diktieren, esc hält alles an.

  -h, --help         diese Hilfe zeigen
  -v, --version      die Version zeigen
  tarvopello:…       eine Adresse der Anmeldung im Browser, die an das laufende Pello geht

Qts eigene Optionen (etwa -platform) gehen an Qt. Umgebungsvariablen: PELLO_API_BASE und
PELLO_API_CA (ein eigener Server), PELLO_DEV_SESSION, PELLO_PLATFORM=null, QT_LOGGING_RULES.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionLine</name>
    <message>
        <source>Verbindet …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verbunden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Verbindung</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bereit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Conversation</name>
    <message>
        <source>Text liegt in der Zwischenablage. Erlaube Pello unter Bedienungshilfen, dann tippt er ihn selbst ein.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontingent aufgebraucht</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das hat nicht geklappt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesignSnapshots</name>
    <message>
        <source>Tarvo Pello</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unter „Anwendungen“ installieren</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevSession</name>
    <message>
        <source>Die Entwickler-Sitzung ist kein gültiges JSON: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Entwickler-Sitzung braucht die Texte &quot;url&quot; und &quot;token&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntegrationsPage</name>
    <message>
        <source>Melde dich unter „Konto &amp; Plan“ an, um Dienste zu verbinden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gmail &amp; Google Kalender</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ohne Verbindung</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alles andere bedient Pello direkt auf deinem Computer, wie du: Firefox, Chrome, Thunderbird, Notion, Figma, Blender. Ohne Erweiterung, ohne Plugin.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntegrationsPageModel</name>
    <message>
        <source>Verbunden. Pello kann Mails suchen, lesen und Entwürfe schreiben und Termine eintragen. Senden fragt er vorher.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello kann Mails suchen, lesen, Entwürfe schreiben und Termine eintragen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ab Pro. Pello kann dann Mails und Termine für dich erledigen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trennen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verbinde …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verbinden</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InterfacePage</name>
    <message>
        <source>Pellos Cursor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pfeil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Größe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beschriftungen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello schreibt neben seinen Cursor, worauf er zeigt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licht &amp; Notch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirmrand leuchtet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das Licht fließt aus der Notch, solange Pello zuhört.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stärke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logo in der Notch bewegt sich</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solange Pello zuhört, nachdenkt, spricht oder etwas tut.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mitschrift in der Notch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beim Überfahren zeigt die Notch, was gesagt wurde.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whiteboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Papier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Worauf Pello zeichnet, wenn er etwas erklärt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dunkel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allgemein</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bewegung reduzieren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kürzere, ruhigere Animationen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Töne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ein leiser Ton beim Drücken und Loslassen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvo-Blau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tinte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Koralle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mint</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginItem</name>
    <message>
        <source>Sprachassistent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotchMenu</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvo Pello beenden</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotchPreview</name>
    <message>
        <source>Wie lege ich hier eine neue Rechnung an?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Klick oben links auf „Neu“ und wähle dann „Rechnung“. Ich zeige dir, wo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Verbindung. Ich versuche es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotchView</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NotchViewModel</name>
    <message>
        <source>ARBEITET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HÖRT ZU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIKTAT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DENKT NACH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ANTWORTET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FEHLER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ich bin dran …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ich höre zu …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verbinde …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ich schreibe mit …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello spricht …</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Onboarding</name>
    <message>
        <source>Tour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Willkommen bei Pello</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Läuft …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tour starten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mikrofon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bedienungshilfen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nur solange du Strg Alt hältst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damit Pello sieht, wobei du Hilfe brauchst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damit Pello exakt auf Buttons zeigen kann.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der Bildschirm lässt sich gerade nicht aufnehmen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OnboardingView</name>
    <message>
        <source>Hallo. Ich bin Pello.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ich wohne in deiner Notch. Frag mich etwas, und ich sehe, was du siehst: Ich erkläre es dir, zeige es dir – oder mache es gleich für dich.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Los geht&apos;s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dauert zwei Minuten.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dein Konto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damit Pello dich kennt und dein Plan mitläuft. Ein eigenes Konto, getrennt von Tarvo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Angemeldet als</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ohne Konto weiter (Entwickler)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drei Erlaubnisse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unter X11 fragt das System nicht einzeln: Pello prüft selbst, was bereitsteht. Er nutzt es nur, wenn du ihn rufst oder er gerade etwas für dich tut.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirm und Bedienung gibt X11 ohne Nachfrage frei. Fehlt das Mikrofon, schließ eines an oder wähle es in den Toneinstellungen – die Zeile springt dann von selbst um.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probier es aus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halte Strg und Alt, sag „Hallo Pello“ und lass los. Während du hältst, zeichnet deine Maus – so zeigst du mir Dinge.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>halten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>allein halten: diktieren, egal in welcher App.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lass dir zeigen, was ich kann</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ich erzähle kurz, öffne ein Whiteboard, zeichne etwas und zeige dir auf deinem Bildschirm, wo was ist. Dauert etwa eine Minute.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Überspringen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PanelSwitch</name>
    <message>
        <source>Chat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PelloError</name>
    <message>
        <source>Kein Mikrofon gefunden. Schließ eins an und versuch es noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello erreicht den Sprachdienst gerade nicht. Versuch es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der Sprachdienst antwortet nicht. Versuch es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Verbindung zu Pello ist abgebrochen. Versuch es noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello konnte das gerade nicht erledigen. Versuch es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bei der Verbindung zu Pello ist etwas schiefgegangen. Versuch es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unbekannter Fehler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello ist noch nicht mit Tarvo verbunden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello antwortet gerade nicht. Versuch es gleich noch einmal.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PelloSettings</name>
    <message>
        <source>Geht erst mit der signierten App.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PelloTaskResult</name>
    <message>
        <source>Aufgabe</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PermissionLine</name>
    <message>
        <source>Erlaubt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erlauben</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PermissionsPage</name>
    <message>
        <source>Dieser Computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erlaubt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erlauben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nicht verfügbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mikrofon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bedienungshilfen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nur solange du Strg Alt hältst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damit Pello sieht, wobei du Hilfe brauchst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damit Pello exakt auf Buttons zeigen kann.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der Bildschirm lässt sich gerade nicht aufnehmen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PhaseDetails</name>
    <message>
        <source>Strg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>halten und fragen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>diktieren</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlanRow</name>
    <message>
        <source>Dein Plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wechseln</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrivacyPage</name>
    <message>
        <source>Grundsätze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirm und Mikrofon nur, solange du Strg Alt oder Strg hältst – oder während Pello eine Aufgabe für dich erledigt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bildschirmfotos werden nie gespeichert, weder auf deinem Computer noch bei uns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dein Konto gehört dir. Keine Weitergabe, kein Mitlesen durch deinen Arbeitgeber.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verlauf</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chatverlauf behalten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nur auf diesem Computer, bis du ihn löschst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chatverlauf löschen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entfernt alle Nachrichten sofort.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Konto &amp; Plan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stimme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sprechen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UI/UX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integrationen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aufgaben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Berechtigungen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datenschutz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Über</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dein Pello-Konto, dein Plan und was du diesen Monat genutzt hast.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wie Pello klingt und welche Sprache er zuerst erwartet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alles, was du mit der Tastatur auslöst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wie Pello auf deinem Bildschirm erscheint: Cursor, Licht, Notch, Whiteboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dienste, die Pello für dich benutzen darf.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Was Pello regelmäßig für dich erledigt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Was Pello auf diesem Computer darf.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Was Pello sieht und was er behält.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version, Verbindung und App.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Pello 0.2 · Alpha</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShortcutRow</name>
    <message>
        <source>halten</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignInForm</name>
    <message>
        <source>Anmelden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ein eigenes Konto für Pello, unabhängig von Tarvo. Kein Passwort: Du bekommst einen Code per E-Mail, oder du nimmst Google.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mit Google fortfahren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weiter im Browser …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>oder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name@beispiel.de</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6-stelliger Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Andere E-Mail</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignInFormModel</name>
    <message>
        <source>Sende …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code per E-Mail schicken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prüfe …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anmelden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code an %1 geschickt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bitte eine gültige E-Mail-Adresse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der Code hat 6 Ziffern.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Switch</name>
    <message>
        <source>an</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aus</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TalkingPage</name>
    <message>
        <source>Tastatur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello fragen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halten, sprechen, loslassen. Pello sieht dabei deinen Bildschirm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zeigen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Während du hältst, zeichnet deine Maus. So zeigst du Pello, was du meinst.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diktieren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Halten und sprechen: Der Text erscheint live dort, wo dein Cursor steht.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>esc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stoppen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pello hört auf zu reden, zu zeigen oder deinen Computer zu bedienen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zwei Arten zu helfen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sag „Erklär mir …“, und Pello führt dich Schritt für Schritt: Er zeigt mit seinem Cursor, umkreist Knöpfe und zeichnet auf dem Whiteboard. Sag „Mach …“, und er bedient deinen Computer selbst – du siehst jeden Klick. Mit esc hältst du ihn jederzeit an.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TasksPage</name>
    <message>
        <source>Sag Pello einfach, was er regelmäßig tun soll, zum Beispiel: „Fass mir jeden Morgen um 8 meine neuen Mails zusammen.“ Das Ergebnis erscheint in der Notch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aufgaben</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zuletzt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TasksPageModel</name>
    <message>
        <source>Noch keine Aufgaben.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Melde dich an, um Aufgaben zu nutzen.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoicePage</name>
    <message>
        <source>Stimme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STANDARD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ruhiger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>schneller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standardsprache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Andere Sprachen versteht Pello trotzdem und antwortet in ihnen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VoicePageModel</name>
    <message>
        <source>Spielt …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anhören</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebAuthSession</name>
    <message>
        <source>Der Browser für die Anmeldung konnte nicht geöffnet werden.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Whiteboard</name>
    <message>
        <source>Pello erklärt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WhiteboardView</name>
    <message>
        <source>Schließen</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
