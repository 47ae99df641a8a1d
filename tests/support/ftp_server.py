#!/usr/bin/python3
"""A real FTP server on 127.0.0.1 for the tests (pyftpdlib).

  ftp_server.py --port N --root DIR --user NAME --password PW [--home SUBDIR]
                [--tls --cert F --key F] [--throttle BYTES_PER_SECOND] [--events FILE]

Serves one user with full rights.  The file system is rooted at DIR, so
"/public_html" is DIR/public_html; the user starts in DIR/SUBDIR (made if
missing) or in DIR.  Passive and active data connections are both taken.
With --tls the server offers AUTH TLS (explicit FTPS) but leaves it to the
client; without it the server knows nothing of TLS.  --throttle holds the
data connections to that many bytes a second.

--events FILE gets one line per event, written at once:
  CONNECT, DISCONNECT, LOGIN user, LOGIN-FAILED user,
  CMD <line> for every command line received ("PASS ****" for the password),
  CWD path, STOR path, RNFR path, RNTO path (the argument as the client sent
  it, before the command is carried out), STORED path and INCOMPLETE path
  (the file as the server sees it, e.g. "/public_html/a.txt").

Prints "FTP server at 127.0.0.1:<port>" once it listens, and serves until killed.
"""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


class Events:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8") if path else None

    def add(self, line):
        if self.file is None:
            return
        # One line a write, so a reader never sees half an event followed by more.
        self.file.write(line.replace("\r", " ").replace("\n", " ") + "\n")
        self.file.flush()


def make_handler(base, events, home):
    class Handler(base):
        _received = ("", "")  # the command and argument as the client sent them

        def _virtual(self, path):
            try:
                return self.fs.fs2ftp(path)
            except Exception:
                return path

        def pre_process_command(self, line, cmd, arg):
            self._received = (cmd, arg)
            events.add("CMD PASS ****" if cmd == "PASS" else "CMD " + line)
            return super().pre_process_command(line, cmd, arg)

        def on_connect(self):
            events.add("CONNECT")
            super().on_connect()

        def on_disconnect(self):
            events.add("DISCONNECT")
            super().on_disconnect()

        def on_login(self, username):
            events.add("LOGIN " + username)
            if home:
                # The user's root is the whole served folder; the login folder is within it.
                # fs.chdir moves the process as well, which the handler puts back itself.
                before = os.getcwd()
                try:
                    self.run_as_current_user(self.fs.chdir, self.fs.ftp2fs("/" + home))
                finally:
                    os.chdir(before)
            super().on_login(username)

        def on_login_failed(self, username, password):
            events.add("LOGIN-FAILED " + username)
            super().on_login_failed(username, password)

        def on_file_received(self, file):
            events.add("STORED " + self._virtual(file))
            super().on_file_received(file)

        def on_incomplete_file_received(self, file):
            events.add("INCOMPLETE " + self._virtual(file))
            super().on_incomplete_file_received(file)

        def ftp_CWD(self, path):
            cmd, arg = self._received
            events.add("CDUP" if cmd in ("CDUP", "XCUP") else "CWD " + arg)
            return super().ftp_CWD(path)

        def ftp_STOR(self, file, mode="w"):
            cmd, arg = self._received
            events.add(("APPE " if "a" in mode else "STOR ") + arg)
            return super().ftp_STOR(file, mode)

        def ftp_RNFR(self, path):
            events.add("RNFR " + self._received[1])
            return super().ftp_RNFR(path)

        def ftp_RNTO(self, path):
            events.add("RNTO " + self._received[1])
            return super().ftp_RNTO(path)

    return Handler


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--home", default="")
    p.add_argument("--tls", action="store_true")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--events")
    a = p.parse_args()

    config_logging(level=logging.WARNING)
    root = os.path.realpath(a.root)
    home = a.home.strip("/")
    if home:
        os.makedirs(os.path.join(root, home), exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, root, perm="elradfmwMT")

    if a.tls:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        class TlsDtp(TLS_DTPHandler):
            # Clients may begin the data channel's handshake as soon as they
            # connect, before the transfer command; take it instead of
            # treating the early bytes as a hang-up.
            def readable(self):
                if getattr(self, "_ssl_accepting", False):
                    return True
                return super().readable()

        base, dtp = TLS_FTPHandler, TlsDtp
    else:
        base, dtp = FTPHandler, DTPHandler
    handler = make_handler(base, Events(a.events), home)
    handler.authorizer = authorizer
    handler.banner = "Galecrest test FTP server ready."
    handler.permit_foreign_addresses = False
    handler.auth_failed_timeout = 0  # a wrong password is answered at once
    if a.tls:
        handler.certfile = a.cert
        handler.keyfile = a.key
        handler.tls_control_required = False
        handler.tls_data_required = False
    if a.throttle > 0:
        class Throttled(ThrottledDTPHandler, dtp):
            read_limit = a.throttle
            write_limit = a.throttle
        handler.dtp_handler = Throttled
    else:
        handler.dtp_handler = dtp

    server = FTPServer(("127.0.0.1", a.port), handler)
    print("FTP server at 127.0.0.1:%d" % a.port, flush=True)

    def stop(*_):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
