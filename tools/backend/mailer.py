"""Sends sign-in codes by SMTP. Runs in a worker thread; smtplib blocks."""
import asyncio
import smtplib
import ssl
from dataclasses import dataclass
from email.message import EmailMessage


@dataclass
class SmtpConfig:
    host: str
    port: int
    sender: str
    starttls: bool = False
    user: str | None = None
    password: str | None = None


def code_message(sender: str, to: str, code: str, minutes: int) -> EmailMessage:
    msg = EmailMessage()
    msg["Subject"] = f"Dein Anmeldecode für Pello: {code}"
    msg["From"] = sender
    msg["To"] = to
    msg.set_content(
        "Hallo,\n\n"
        f"dein Anmeldecode für Pello lautet:\n\n    {code}\n\n"
        f"Er gilt {minutes} Minuten. Wenn du keinen Code angefordert hast, kannst du diese Mail ignorieren.\n")
    return msg


def _send(config: SmtpConfig, msg: EmailMessage) -> None:
    with smtplib.SMTP(config.host, config.port, timeout=10) as smtp:
        if config.starttls:
            smtp.starttls(context=ssl.create_default_context())
        if config.user:
            smtp.login(config.user, config.password or "")
        smtp.send_message(msg)


async def send(config: SmtpConfig, msg: EmailMessage) -> None:
    """Raises OSError or smtplib.SMTPException when the mail could not be handed over."""
    await asyncio.to_thread(_send, config, msg)
