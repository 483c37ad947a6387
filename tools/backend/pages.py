"""The backend's few HTML pages: the stand-ins for Google's consent screens, the upgrade page and
error pages. German, like the program; every inserted value is escaped."""
from html import escape

_STYLE = """
body { font-family: system-ui, sans-serif; background: #111; color: #eee; margin: 0;
       display: flex; min-height: 100vh; align-items: center; justify-content: center; }
main { background: #1c1c1e; border-radius: 16px; padding: 32px; max-width: 420px; width: 100%; }
h1 { font-size: 20px; margin: 0 0 12px; }
p, li { color: #bbb; line-height: 1.5; }
label { display: block; margin: 12px 0 4px; color: #bbb; font-size: 14px; }
input[type=email], input[type=text] { width: 100%; box-sizing: border-box; padding: 8px; border-radius: 8px;
       border: 1px solid #444; background: #111; color: #eee; font-size: 15px; }
.buttons { display: flex; gap: 12px; margin-top: 20px; }
button { flex: 1; padding: 10px; border-radius: 8px; border: none; font-size: 15px; cursor: pointer; }
button.primary { background: #0a84ff; color: white; }
button.secondary { background: #333; color: #eee; }
a { color: #0a84ff; }
.note { font-size: 12px; color: #888; margin-top: 20px; }
"""


def page(title: str, body: str) -> str:
    return (f'<!DOCTYPE html>\n<html lang="de"><head><meta charset="utf-8">'
            f'<meta name="viewport" content="width=device-width, initial-scale=1">'
            f'<title>{escape(title)}</title><style>{_STYLE}</style></head>'
            f'<body><main>{body}</main></body></html>\n')


def message(title: str, text: str) -> str:
    return page(title, f"<h1>{escape(title)}</h1><p>{escape(text)}</p>")


_NOTE = ('<p class="note">Lokales Pello-Backend: diese Seite steht für die Zustimmungsseite von Google. '
         'Es werden keine Daten an Google gesendet.</p>')


def google_sign_in(action: str, nonce: str, email: str, name: str) -> str:
    return page("Mit Google anmelden", f"""
<h1>Mit Google anmelden</h1>
<p>Pello möchte dich mit deinem Google-Konto anmelden.</p>
<form method="post" action="{escape(action)}">
  <input type="hidden" name="nonce" value="{escape(nonce)}">
  <label for="email">E-Mail-Adresse des Google-Kontos</label>
  <input id="email" type="email" name="email" value="{escape(email)}" required>
  <label for="name">Name</label>
  <input id="name" type="text" name="name" value="{escape(name)}">
  <div class="buttons">
    <button class="secondary" type="submit" name="decision" value="deny" formnovalidate>Abbrechen</button>
    <button id="allow" class="primary" type="submit" name="decision" value="allow">Weiter</button>
  </div>
</form>{_NOTE}""")


def google_connect(action: str, nonce: str, email: str) -> str:
    return page("Google verbinden", f"""
<h1>Google verbinden</h1>
<p>Pello möchte für <strong>{escape(email)}</strong> auf diese Dienste zugreifen:</p>
<ul><li>Gmail: Mails lesen und zusammenfassen</li><li>Google Kalender: Termine lesen</li></ul>
<form method="post" action="{escape(action)}">
  <input type="hidden" name="nonce" value="{escape(nonce)}">
  <div class="buttons">
    <button class="secondary" type="submit" name="decision" value="deny">Abbrechen</button>
    <button id="allow" class="primary" type="submit" name="decision" value="allow">Zulassen</button>
  </div>
</form>{_NOTE}""")


def plan_required(back_url: str) -> str:
    return page("Google verbinden", f"""
<h1>Google verbinden</h1>
<p>Dein Plan enthält keine Integrationen. Mit Pro kannst du Gmail und Google Kalender verbinden.</p>
<p><a id="back" href="{escape(back_url)}">Zurück zu Pello</a></p>""")


def upgrade(plan: str, title: str, limits: dict) -> str:
    features = [f"{limits['talkMinutes']} Minuten Gespräch im Monat",
                f"{limits['dictationMinutes']} Minuten Diktat im Monat",
                f"{limits['computerActions']} Aktionen am Computer im Monat"]
    if limits["integrations"]:
        features.append("Gmail und Google Kalender")
    if limits["tasks"]:
        features.append("Geplante Aufgaben")
    items = "".join(f"<li>{escape(f)}</li>" for f in features)
    return page(f"Pello {title}", f"""
<h1>Pello {escape(title)}</h1>
<ul>{items}</ul>
<p>Dieses lokale Backend nimmt keine Zahlungen an. Den Plan eines Kontos setzt, wer es betreibt:
<code>server.py --db … --set-plan E-MAIL {escape(plan)}</code></p>""")


def redirect_body(url: str) -> str:
    return page("Weiter zu Pello", f'<h1>Weiter zu Pello</h1><p><a href="{escape(url)}">Pello öffnen</a></p>')
