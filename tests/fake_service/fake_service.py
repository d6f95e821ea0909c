#!/usr/bin/env python3
"""A local stand-in for the Torvane service, for tests and for trying the client.

    python3 tests/fake_service/fake_service.py [--tls [--untrusted | --expired]]
        [--state-dir DIR] [--script FILE] [--demo] [--port N]
        [--proxy | --proxy-refuse]

It listens on 127.0.0.1 only (port 0 picks a free one), reads every request
from the raw socket so that it is recorded exactly as it arrived, answers
from the script, from the demo replies, or with 404 {"detail":"no scripted
reply"}, and then appends it to DIR/requests.jsonl (one JSON object a line:
seq (arrival order; lines of requests answered side by side may come out of
order), method, target, path, query (null without "?"), version, headers in
wire order, body_size, body_sha256, body_b64 and body (null unless UTF-8),
tls). A body over 1 MiB is not put in the line: body_b64 and body are null
and body_file names a file that holds its raw bytes. While a request is
answered and not yet logged, DIR/pending/<seq> exists; a reader of the log
waits until DIR/pending is empty. A request that holds the connection open
(the stall faults) is logged before it holds. Once listening it prints one JSON
line: {"port", "url", "ca_file", "ca_dir", "log"}. It stops on SIGTERM,
SIGINT, or when its standard input reaches end of file (standard input is not
watched when it is a terminal, so the demo can run in the background of a
shell; stop it with Ctrl-C or kill).

--tls makes a throw-away CA with the openssl command (DIR/ca.pem, the hashed
directory DIR/ca-dir for SSL_CERT_DIR) and serves a certificate for
127.0.0.1 and localhost signed by it; --untrusted serves one signed by a
second CA instead, --expired one whose validity ended in 2020.

The script (--script, a JSON array of rules) is re-read at every request; the
first rule whose "method", "path" (without the query) and "target" (raw, with
the query) match, as far as given, and whose "times" is not used up answers:
  status, reason, headers [[name, value], ...], body | body_json | body_b64,
  size + body_repeat (a body of `size` bytes), no_length,
  transfer_encoding: "gzip" (the body sent gzip-compressed on the fly with
  "Transfer-Encoding: gzip" and no length, ending at the close),
  fault: "stall" | "stall_body" | "close_mid_body" | "redirect" | "close" |
  "endless", location (for "redirect").
"stall_body" and "close_mid_body" announce the whole body's Content-Length,
send its first half, then hang or close. "endless" sends a head without a
length, then body_repeat over and over until the client goes away. Use counts of "times" start afresh
whenever the script file is replaced.

--proxy turns the process into an HTTP proxy instead: absolute-form requests
and CONNECT tunnels to 127.0.0.1 are forwarded and logged (the request line's
target as received), anything else gets 403. --proxy-refuse answers every
request with 403 "proxy refused".
"""

from __future__ import annotations

import argparse
import base64
import hashlib
import http
import json
import os
import re
import select
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import traceback
import urllib.parse
import zlib

MAX_HEAD_BYTES = 1 << 20
MAX_INLINE_BODY = 1 << 20  # larger bodies are logged to a file of their own
RECV_SIZE = 1 << 16
LOOPBACK = "127.0.0.1"


def note(message: str) -> None:
    """A diagnostic line on standard error (tests keep it in a file)."""
    try:
        sys.stderr.write(f"fake_service: {message}\n")
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


# --------------------------------------------------------------------------
# Certificates (openssl command line)

OPENSSL_CONFIG = """\
[req]
distinguished_name = req_dn
prompt = no
[req_dn]
CN = unused
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[server_ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ca]
default_ca = signing_ca
[signing_ca]
database = {db}/index.txt
new_certs_dir = {db}
serial = {db}/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
[any_name]
commonName = supplied
"""


def openssl(*args: str) -> str:
    done = subprocess.run(["openssl", *args], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"openssl {args[0]} failed: {done.stderr.strip()}")
    return done.stdout


def ec_key_args() -> list[str]:
    # EC keys are made instantly, RSA keys take noticeable time on every start.
    return ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def make_ca(work: str, name: str, common_name: str) -> tuple[str, str, str]:
    """A self-signed CA; returns (certificate, key, config) paths."""
    db = os.path.join(work, f"{name}-db")
    os.makedirs(db, exist_ok=True)
    open(os.path.join(db, "index.txt"), "w").close()
    with open(os.path.join(db, "serial"), "w") as serial:
        serial.write(os.urandom(8).hex() + "\n")
    config = os.path.join(work, f"{name}.cnf")
    with open(config, "w") as out:
        out.write(OPENSSL_CONFIG.replace("{db}", db))
    cert, key = os.path.join(work, f"{name}.pem"), os.path.join(work, f"{name}.key")
    openssl("req", "-config", config, "-x509", *ec_key_args(), "-keyout", key, "-out", cert,
            "-days", "3650", "-subj", f"/CN={common_name}", "-extensions", "ca_ext")
    return cert, key, config


def make_server_cert(work: str, ca: tuple[str, str, str], cert: str, key: str,
                     dates: tuple[str, str] | None = None) -> None:
    """A certificate for 127.0.0.1 and localhost signed by `ca`.

    `openssl ca` is used because, in openssl 3.0, it is the only signing
    command that takes explicit -startdate/-enddate (x509 -req only has -days,
    and -days -1 gives a notAfter before the notBefore)."""
    ca_cert, ca_key, config = ca
    csr = os.path.join(work, os.path.basename(cert) + ".csr")
    openssl("req", "-config", config, "-new", *ec_key_args(), "-keyout", key, "-out", csr,
            "-subj", "/CN=127.0.0.1")
    validity = ["-startdate", dates[0], "-enddate", dates[1]] if dates else ["-days", "30"]
    openssl("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key,
            "-in", csr, "-out", cert, "-extensions", "server_ext", "-notext", *validity)


def make_certificates(state_dir: str, variant: str) -> tuple[str, str, str, str]:
    """Writes ca.pem, ca-dir/<hash>.0, server.pem/server.key and the certificate
    of the variant; returns (ca_file, ca_dir, served cert, served key)."""
    work = os.path.join(state_dir, "pki")
    os.makedirs(work, exist_ok=True)
    ca = make_ca(work, "ca", "torv test CA")
    ca_file = os.path.join(state_dir, "ca.pem")
    with open(ca[0]) as src, open(ca_file, "w") as dst:
        dst.write(src.read())
    ca_dir = os.path.join(state_dir, "ca-dir")
    os.makedirs(ca_dir, exist_ok=True)
    for old in os.listdir(ca_dir):
        os.unlink(os.path.join(ca_dir, old))
    subject_hash = openssl("x509", "-hash", "-noout", "-in", ca_file).strip()
    with open(ca_file) as src, open(os.path.join(ca_dir, f"{subject_hash}.0"), "w") as dst:
        dst.write(src.read())

    server = (os.path.join(state_dir, "server.pem"), os.path.join(state_dir, "server.key"))
    make_server_cert(work, ca, *server)
    if variant == "untrusted":
        other_ca = make_ca(work, "untrusted-ca", "torv untrusted CA")
        served = (os.path.join(state_dir, "untrusted.pem"), os.path.join(state_dir, "untrusted.key"))
        make_server_cert(work, other_ca, *served)
    elif variant == "expired":
        served = (os.path.join(state_dir, "expired.pem"), os.path.join(state_dir, "expired.key"))
        make_server_cert(work, ca, *served, dates=("20200101000000Z", "20200201000000Z"))
    else:
        served = server
    return ca_file, ca_dir, served[0], served[1]


# --------------------------------------------------------------------------
# Reading requests from the raw socket

class BadRequest(Exception):
    """The bytes received are not an HTTP/1.x request we can read."""


class Reader:
    """Buffered reads from one socket (plain or TLS)."""

    def __init__(self, sock: socket.socket):
        self.sock = sock
        self.buffer = bytearray()

    def fill(self) -> bool:
        data = self.sock.recv(RECV_SIZE)
        if not data:
            return False
        self.buffer += data
        return True

    def take(self, count: int) -> bytes | bytearray:
        if len(self.buffer) >= count:
            data = bytes(self.buffer[:count])
            del self.buffer[:count]
            return data
        # A large body is received straight into one buffer of its size and
        # kept there, not copied.
        data = bytearray(count)
        with memoryview(data) as view:
            have = len(self.buffer)
            view[:have] = self.buffer
            self.buffer.clear()
            while have < count:
                got = self.sock.recv_into(view[have:], min(count - have, 1 << 20))
                if not got:
                    raise BadRequest("connection closed inside the body")
                have += got
        return data

    def line(self) -> bytes:
        while b"\n" not in self.buffer:
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise BadRequest("line too long")
            if not self.fill():
                raise BadRequest("connection closed inside a chunked body")
        end = self.buffer.index(b"\n")
        line = bytes(self.buffer[:end])
        del self.buffer[:end + 1]
        return line.rstrip(b"\r")

    def head(self) -> bytes | None:
        """The request line and headers; None when the peer closed before sending anything."""
        while True:
            self.buffer = self.buffer.lstrip(b"\r\n")  # stray line ends before a request are allowed
            end = HEAD_END.search(self.buffer)
            if end:
                head = bytes(self.buffer[:end.start()])
                del self.buffer[:end.end()]
                return head
            if len(self.buffer) > MAX_HEAD_BYTES:
                raise BadRequest("request head too large")
            if not self.fill():
                if self.buffer:
                    raise BadRequest("connection closed inside the request head")
                return None


HEAD_END = re.compile(rb"\r?\n\r?\n")
TOKEN = re.compile(rb"[!#$%&'*+\-.^_`|~0-9A-Za-z]+")


def text(raw: bytes) -> str:
    # Reversible: bytes that are not UTF-8 come back with .encode("utf-8", "surrogateescape").
    return raw.decode("utf-8", "surrogateescape")


class Request:
    def __init__(self, method: str, target: str, version: str, headers: list[list[str]], is_tls: bool):
        self.method, self.target, self.version = method, target, version
        self.headers = headers
        self.body = b""
        self.tls = is_tls
        self.path, self.query = split_target(method, target)

    def header(self, name: str) -> list[str]:
        return [value for key, value in self.headers if key.lower() == name.lower()]

    def log_entry(self, seq: int) -> dict:
        """The log line's fields; a large body is left for the caller to store."""
        entry = {"seq": seq, "method": self.method, "target": self.target, "path": self.path,
                 "query": self.query, "version": self.version, "headers": self.headers,
                 "body_size": len(self.body), "body_sha256": hashlib.sha256(self.body).hexdigest(),
                 "body_b64": None, "body": None, "tls": self.tls}
        if len(self.body) <= MAX_INLINE_BODY:
            entry["body_b64"] = base64.b64encode(self.body).decode("ascii")
            try:
                entry["body"] = self.body.decode("utf-8")
            except UnicodeDecodeError:
                pass
        return entry


def split_target(method: str, target: str) -> tuple[str | None, str | None]:
    """Path and query of a request target (query None when there is no "?")."""
    if method == "CONNECT":
        return None, None
    rest = target
    if "://" in target and not target.startswith("/"):
        after_scheme = target.split("://", 1)[1]
        slash = min((i for i in (after_scheme.find("/"), after_scheme.find("?")) if i >= 0), default=-1)
        rest = after_scheme[slash:] if slash >= 0 else ""
        if not rest.startswith("/"):
            rest = "/" + rest
    path, mark, query = rest.partition("?")
    return path, (query if mark else None)


def read_request(reader: Reader, is_tls: bool, on_continue) -> Request | None:
    head = reader.head()
    if head is None:
        return None
    lines = re.split(rb"\r?\n", head)
    parts = lines[0].split(b" ")
    if len(parts) != 3 or not TOKEN.fullmatch(parts[0]) or not parts[1] \
            or not re.fullmatch(rb"HTTP/\d\.\d", parts[2]):
        raise BadRequest(f"bad request line {lines[0][:200]!r}")
    headers = []
    for line in lines[1:]:
        name, colon, value = line.partition(b":")
        if not colon or not TOKEN.fullmatch(name):
            raise BadRequest(f"bad header line {line[:200]!r}")
        headers.append([text(name), text(value.strip(b" \t"))])
    request = Request(text(parts[0]), text(parts[1]), text(parts[2]), headers, is_tls)

    encodings = [e.strip().lower() for v in request.header("Transfer-Encoding") for e in v.split(",")]
    lengths = {v.strip() for v in request.header("Content-Length")}
    if encodings:
        if encodings[-1] != "chunked":
            raise BadRequest("unsupported Transfer-Encoding")
        body_reader = read_chunked
    elif lengths:
        if len(lengths) != 1 or not next(iter(lengths)).isdigit():
            raise BadRequest("bad Content-Length")
        length = int(next(iter(lengths)))
        body_reader = lambda r: r.take(length)  # noqa: E731
    else:
        body_reader = lambda r: b""  # noqa: E731
    if any(v.lower() == "100-continue" for v in request.header("Expect")) and (encodings or lengths):
        on_continue()
    request.body = body_reader(reader)
    return request


def read_chunked(reader: Reader) -> bytes:
    body = bytearray()
    while True:
        size_text = reader.line().split(b";", 1)[0].strip()
        if not re.fullmatch(rb"[0-9A-Fa-f]+", size_text):
            raise BadRequest("bad chunk size")
        size = int(size_text, 16)
        if size == 0:
            while reader.line():  # trailer fields, ignored
                pass
            return bytes(body)
        body += reader.take(size)
        if reader.line():
            raise BadRequest("chunk not followed by a line end")


# --------------------------------------------------------------------------
# Request log and script

class RequestLog:
    """requests.jsonl, the large bodies beside it, and the marks of requests
    received but not yet logged."""

    def __init__(self, path: str):
        self.path = path
        directory = os.path.dirname(path)
        self.pending_dir = os.path.join(directory, "pending")
        self.bodies_dir = os.path.join(directory, "bodies")
        for sub in (self.pending_dir, self.bodies_dir):
            os.makedirs(sub, exist_ok=True)
            for old in os.listdir(sub):
                os.unlink(os.path.join(sub, old))
        self.lock = threading.Lock()
        self.count = 0
        open(path, "w").close()

    def receive(self) -> int:
        """The next arrival number, marked pending until append() has run."""
        with self.lock:
            self.count += 1
            seq = self.count
        open(os.path.join(self.pending_dir, str(seq)), "w").close()
        return seq

    def append(self, seq: int, request: Request) -> None:
        try:
            entry = request.log_entry(seq)
            if entry["body_b64"] is None:
                entry["body_file"] = os.path.join(self.bodies_dir, f"{seq}.bin")
                with open(entry["body_file"], "wb") as out:
                    out.write(request.body)
            line = json.dumps(entry) + "\n"
            with self.lock, open(self.path, "a", encoding="utf-8") as out:
                out.write(line)
        finally:
            os.unlink(os.path.join(self.pending_dir, str(seq)))


class ScriptError(Exception):
    """The script file cannot be used; the request gets a 500."""


class Script:
    def __init__(self, path: str | None):
        self.path = path
        self.lock = threading.Lock()
        self.version = None
        self.used: dict[int, int] = {}

    def choose(self, request: Request) -> dict | None:
        """The first matching rule, its use counted; None when none matches."""
        if not self.path:
            return None
        with self.lock:
            try:
                with open(self.path, "rb") as src:
                    status = os.fstat(src.fileno())
                    raw = src.read()
            except FileNotFoundError:
                return None
            except OSError as error:
                raise ScriptError(f"cannot read the script: {error}") from error
            version = (status.st_ino, status.st_mtime_ns, raw)
            if version != self.version:  # a rewritten script starts its counts afresh
                self.version, self.used = version, {}
            try:
                rules = json.loads(raw) if raw.strip() else []
            except ValueError as error:
                raise ScriptError(f"script is not JSON: {error}") from error
            if not isinstance(rules, list) or not all(isinstance(r, dict) for r in rules):
                raise ScriptError("script must be a JSON array of objects")
            for index, rule in enumerate(rules):
                times = rule.get("times")
                if times is not None and (not isinstance(times, int) or isinstance(times, bool)):
                    raise ScriptError(f"bad times {times!r}")
                if rule_matches(rule, request) and (times is None or self.used.get(index, 0) < times):
                    self.used[index] = self.used.get(index, 0) + 1
                    return rule
            return None


def rule_matches(rule: dict, request: Request) -> bool:
    return all(key not in rule or rule[key] == actual for key, actual in
               (("method", request.method), ("path", request.path), ("target", request.target)))


# --------------------------------------------------------------------------
# Answers

FAULTS = {None, "stall", "stall_body", "close_mid_body", "redirect", "close", "endless"}
TRANSFER_ENCODINGS = {None, "gzip"}


class Answer:
    """A status, headers in order and a body given as (length, chunks)."""

    def __init__(self, status: int, reason: str | None = None, headers=None,
                 body: bytes = b"", size: int | None = None, repeat: bytes = b""):
        self.status = status
        self.reason = reason if reason is not None else status_phrase(status)
        self.headers = [[str(n), str(v)] for n, v in (headers or [])]
        self.body, self.size, self.repeat = body, size, repeat or b"x"

    @property
    def length(self) -> int:
        return self.size if self.size is not None else len(self.body)

    def chunks(self, limit: int | None = None):
        """The body bytes, at most `limit` of them, in blocks."""
        remaining = self.length if limit is None else min(limit, self.length)
        if self.size is None:
            yield self.body[:remaining]
            return
        block = self.repeat * max(1, RECV_SIZE // len(self.repeat))
        while remaining > 0:
            chunk = block[:remaining]
            remaining -= len(chunk)
            yield chunk

    def head(self, length: int | None) -> bytes:
        headers = list(self.headers)
        names = {n.lower() for n, _ in headers}
        if length is not None and "content-length" not in names:
            headers.append(["Content-Length", str(length)])
        if "connection" not in names:
            headers.append(["Connection", "close"])
        lines = [f"HTTP/1.1 {self.status} {self.reason}"] + [f"{n}: {v}" for n, v in headers]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8", "surrogateescape")


def status_phrase(status: int) -> str:
    try:
        return http.HTTPStatus(status).phrase
    except ValueError:
        return "Status"


def json_answer(status: int, value) -> Answer:
    return Answer(status, headers=[["Content-Type", "application/json"]],
                  body=json.dumps(value, separators=(",", ":")).encode())


def rule_answer(rule: dict) -> Answer:
    status = rule.get("status", 302 if rule.get("fault") == "redirect" else 200)
    if not isinstance(status, int) or not 100 <= status <= 999:
        raise ScriptError(f"bad status {status!r}")
    if rule.get("fault") not in FAULTS:
        raise ScriptError(f"unknown fault {rule.get('fault')!r}")
    if rule.get("transfer_encoding") not in TRANSFER_ENCODINGS:
        raise ScriptError(f"unknown transfer encoding {rule.get('transfer_encoding')!r}")
    headers = rule.get("headers", [])
    if not isinstance(headers, list) or not all(isinstance(h, list) and len(h) == 2 for h in headers):
        raise ScriptError("headers must be a list of [name, value] pairs")
    if rule.get("fault") == "redirect":
        headers = [["Location", rule.get("location", "/")]] + headers
    if "body_json" in rule:
        if not any(str(n).lower() == "content-type" for n, _ in headers):
            headers = headers + [["Content-Type", "application/json"]]
        body = json.dumps(rule["body_json"], separators=(",", ":"), ensure_ascii=False).encode()
    elif "body_b64" in rule:
        try:
            body = base64.b64decode(str(rule["body_b64"]), validate=True)
        except ValueError as error:
            raise ScriptError(f"bad body_b64: {error}") from error
    else:
        body = str(rule.get("body", "")).encode("utf-8", "surrogateescape")
    size = rule.get("size")
    if size is not None and (not isinstance(size, int) or size < 0):
        raise ScriptError(f"bad size {size!r}")
    if size is not None:
        return Answer(status, rule.get("reason"), headers, size=size,
                      repeat=str(rule.get("body_repeat", "x")).encode())
    if rule.get("fault") in ("stall_body", "close_mid_body") and len(body) < 2:
        body = b'{"padding":"' + b"x" * 64 + b'"}'  # something to cut in half
    return Answer(status, rule.get("reason"), headers, body=body)


def gzip_stream(chunks):
    """The chunks as one gzip member. Each chunk is compressed on its own
    (a full flush after it resets the history), so a chunk that repeats the
    one before it repeats its compressed bytes too and costs no work: a
    large body of one repeated block is sent at wire speed."""
    yield b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"  # no name, no time, best compression
    packer = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
    crc, size, last, last_packed = 0, 0, None, b""
    for chunk in chunks:
        crc, size = zlib.crc32(chunk, crc), size + len(chunk)
        if chunk != last:
            last, last_packed = chunk, packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
        yield last_packed
    yield packer.flush() + struct.pack("<II", crc, size & 0xFFFFFFFF)


class Exchange:
    """One connection: read one request, answer it, log it, close.

    The answer goes first so that logging a large body never delays it."""

    def __init__(self, sock: socket.socket, config: "Config"):
        self.sock, self.config = sock, config
        self.is_tls = isinstance(sock, ssl.SSLSocket)
        self.reader = Reader(sock)
        self.unlogged: tuple[int, Request] | None = None

    def run(self) -> None:
        try:
            request = read_request(self.reader, self.is_tls,
                                   lambda: self.sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n"))
        except BadRequest as error:
            note(f"malformed request: {error}")
            self.send(json_answer(400, {"detail": f"malformed request: {error}"}))
            self.finish()
            return
        if request is None:
            return
        self.unlogged = (self.config.log.receive(), request)
        try:
            self.answer(request)
        finally:
            self.log()

    def log(self) -> None:
        """Logs the request, once; the first call after the answer is out does it."""
        if self.unlogged is not None:
            seq, request = self.unlogged
            self.unlogged = None
            self.config.log.append(seq, request)

    def answer(self, request: Request) -> None:
        if self.config.proxy:
            ProxyExchange(self, request).run()
            return
        try:
            rule = self.config.script.choose(request)
            if rule is None:
                answer = demo_answer(request) if self.config.demo else \
                    json_answer(404, {"detail": "no scripted reply"})
                self.send(answer, request.method == "HEAD")
            else:
                self.answer_rule(request, rule)
        except ScriptError as error:
            note(f"bad script: {error}")
            self.send(json_answer(500, {"detail": f"bad script: {error}"}))
        self.finish()

    def answer_rule(self, request: Request, rule: dict) -> None:
        fault = rule.get("fault")
        if fault == "close":
            return
        if fault == "stall":
            self.hold()
            return
        answer = rule_answer(rule)
        if fault == "endless":
            self.send_endless(answer)
            return
        if rule.get("transfer_encoding") == "gzip":
            self.send_gzipped(answer)
            return
        if fault in ("stall_body", "close_mid_body"):
            self.sock.sendall(answer.head(answer.length))
            for chunk in answer.chunks(limit=answer.length // 2):
                self.sock.sendall(chunk)
            if fault == "stall_body":
                self.hold()
            return
        self.send(answer, request.method == "HEAD", with_length=not rule.get("no_length"))

    def send(self, answer: Answer, head_only: bool = False, with_length: bool = True) -> None:
        self.sock.sendall(answer.head(answer.length if with_length else None))
        if not head_only:
            for chunk in answer.chunks():
                self.sock.sendall(chunk)

    def send_endless(self, answer: Answer) -> None:
        """The head, then the repeated block until sending fails."""
        block = answer.repeat * max(1, RECV_SIZE // len(answer.repeat))
        try:
            self.sock.sendall(answer.head(None))
            while True:
                self.sock.sendall(block)
        except OSError:
            pass

    def send_gzipped(self, answer: Answer) -> None:
        """The body compressed as it goes, delimited by the close."""
        answer.headers.append(["Transfer-Encoding", "gzip"])
        try:
            self.sock.sendall(answer.head(None))
            for packed in gzip_stream(answer.chunks()):
                self.sock.sendall(packed)
        except OSError:
            pass

    def hold(self) -> None:
        """Wait, answering nothing, until the client closes the connection."""
        self.log()  # the client decides when this ends: the log must not wait for it
        while True:
            try:
                if not self.sock.recv(RECV_SIZE):
                    return
            except OSError:
                return

    def finish(self) -> None:
        """Close so that the client reads everything sent: TLS close_notify,
        then drain what the client still sends (closing with unread input
        would reset the connection and could destroy the answer)."""
        sock = self.sock
        try:
            sock.settimeout(2)
            if self.is_tls:
                sock = sock.unwrap()
            sock.shutdown(socket.SHUT_WR)
        except (OSError, ValueError):
            return
        self.log()  # the client has the whole answer; what it still sends waits in the socket
        try:
            while sock.recv(RECV_SIZE):
                pass
        except (OSError, ValueError):
            pass


# --------------------------------------------------------------------------
# Proxy mode

class ProxyExchange:
    def __init__(self, exchange: Exchange, request: Request):
        self.exchange, self.request = exchange, request
        self.client = exchange.sock

    def refuse(self, status: int, message: str) -> None:
        self.exchange.send(Answer(status, headers=[["Content-Type", "text/plain"]], body=message.encode()))
        self.exchange.finish()

    def run(self) -> None:
        if self.exchange.config.proxy == "refuse":
            self.refuse(403, "proxy refused")
            return
        if self.request.method == "CONNECT":
            host, _, port = self.request.target.rpartition(":")
            self.tunnel(host, port)
        else:
            url = urllib.parse.urlsplit(self.request.target)
            if url.scheme != "http" or not url.netloc:
                self.refuse(400, "not a proxy request")
                return
            try:
                port = str(url.port or 80)
            except ValueError:
                port = ""
            self.forward(url.hostname or "", port)

    def connect(self, host: str, port: str) -> socket.socket | None:
        if host != LOOPBACK or not port.isdigit():
            self.refuse(403, f"proxy refused: only {LOOPBACK} targets are served")
            return None
        try:
            return socket.create_connection((LOOPBACK, int(port)), timeout=10)
        except OSError as error:
            self.refuse(502, f"proxy could not connect: {error}")
            return None

    def forward(self, host: str, port: str) -> None:
        upstream = self.connect(host, port)
        if upstream is None:
            return
        request = self.request
        target = request.path + (f"?{request.query}" if request.query is not None else "")
        dropped = {"connection", "proxy-connection", "proxy-authorization", "keep-alive",
                   "transfer-encoding", "content-length", "expect"}
        headers = [[n, v] for n, v in request.headers if n.lower() not in dropped]
        if request.body or request.header("Content-Length") or request.header("Transfer-Encoding"):
            headers.append(["Content-Length", str(len(request.body))])
        headers.append(["Connection", "close"])
        lines = [f"{request.method} {target} {request.version}"] + [f"{n}: {v}" for n, v in headers]
        with upstream:
            upstream.settimeout(None)
            upstream.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("utf-8", "surrogateescape")
                             + request.body)
            self.exchange.log()  # the relay lasts as long as the client wants
            relay(self.client, upstream)  # both ways, so a client that gives up reaches the target

    def tunnel(self, host: str, port: str) -> None:
        upstream = self.connect(host, port)
        if upstream is None:
            return
        with upstream:
            upstream.settimeout(None)
            self.client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if self.exchange.reader.buffer:
                upstream.sendall(self.exchange.reader.buffer)
            self.exchange.log()
            relay(self.client, upstream)


def relay(a: socket.socket, b: socket.socket) -> None:
    """Copies bytes both ways until both directions are closed."""
    peer = {a: b, b: a}
    open_sides = [a, b]
    while open_sides:
        readable, _, _ = select.select(open_sides, [], [])
        for side in readable:
            try:
                data = side.recv(RECV_SIZE)
                if data:
                    peer[side].sendall(data)
                    continue
                peer[side].shutdown(socket.SHUT_WR)
            except OSError:
                return
            open_sides.remove(side)


# --------------------------------------------------------------------------
# Demo replies: plausible canned answers for every path of the client

SAMPLES = {
    "tasks": [
        {"id": "T-1", "title": "Draft board memo", "status": "open", "priority": "high",
         "due_at": "2026-01-16T17:00:00Z", "tags": ["board"]},
        {"id": "T-2", "title": "Confirm venue for the offsite", "status": "open", "priority": "normal",
         "due_at": None, "tags": []},
    ],
    "projects": [
        {"id": "P-1", "title": "Q1 board meeting", "summary": "Papers and logistics", "status": "active",
         "visibility": "private"},
        {"id": "P-2", "title": "Team offsite", "summary": "Two days in March", "status": "planned",
         "visibility": "team"},
    ],
    "assertions": [
        {"id": "A-1", "kind": "project", "title": "Website relaunch", "status": "pending", "confidence": 0.82},
        {"id": "A-2", "kind": "project", "title": "Office move", "status": "pending", "confidence": 0.64},
    ],
    "task_assertions": [
        {"id": "TA-1", "title": "Send the follow-up to Ines", "status": "pending", "confidence": 0.77},
        {"id": "TA-2", "title": "Book flights for the offsite", "status": "pending", "confidence": 0.58},
    ],
    "reminders": [
        {"id": "R-1", "title": "Call the printer", "state": "scheduled", "absolute_at": "2026-01-15T09:00:00Z"},
        {"id": "R-2", "title": "Renew the parking permit", "state": "scheduled",
         "absolute_at": "2026-01-20T08:30:00Z"},
    ],
    "people": [
        {"id": "C-1", "display_name": "Ines Marlow", "org": "Halvorsen & Co", "email": "ines@example.com"},
        {"id": "C-2", "display_name": "Teo Varga", "org": None, "email": "teo@example.org"},
    ],
    "orgs": [{"id": "O-1", "name": "Halvorsen & Co", "domain": "example.com"}],
    "open_loops": [
        {"id": "OL-1", "title": "Waiting on the budget numbers", "person_id": "C-1", "status": "open"},
    ],
    "preferences": [
        {"id": "PR-1", "key": "meetings.buffer_minutes", "value": 15, "value_type": "number",
         "status": "active", "scope": {"type": "user"}},
        {"id": "PR-2", "key": "email.signature", "value": "Best, M.", "value_type": "string",
         "status": "active", "scope": {"type": "user"}},
    ],
    "events": [
        {"id": "E-1", "title": "Board prep", "start_at": "2026-01-15T14:00:00Z", "end_at": "2026-01-15T15:00:00Z"},
        {"id": "E-2", "title": "Lunch with Teo", "start_at": "2026-01-16T12:00:00Z",
         "end_at": "2026-01-16T13:00:00Z"},
    ],
    "source_links": [
        {"id": "L-1", "target_type": "task", "target_id": "T-1", "source_type": "document", "source_id": "D-1",
         "label": "Memo outline"},
    ],
}

# (path prefix under /api/cli, collection key of the reply, sample list, record key)
FAMILIES = [
    (("tasks",), "tasks", "tasks", "task"),
    (("projects",), "projects", "projects", "project"),
    (("task-assertions",), "assertions", "task_assertions", "assertion"),
    (("assertions",), "assertions", "assertions", "assertion"),
    (("reminders", "due-soon"), "reminders", "reminders", None),
    (("reminders",), "reminders", "reminders", "reminder"),
    (("contacts", "people"), "people", "people", "person"),
    (("contacts", "orgs"), "orgs", "orgs", "org"),
    (("contacts", "open-loops"), "open_loops", "open_loops", None),
    (("contacts",), "people", "people", "person"),  # /contacts/{id}/notes and /links
    (("preferences",), "preferences", "preferences", "preference"),
    (("calendar", "events"), "events", "events", "event"),
    (("source-links",), "source_links", "source_links", "source_link"),
]

ACTION_STATES = {
    "complete": "completed", "delegate": "delegated", "confirm": "confirmed", "deny": "denied",
    "merge": "merged", "attach": "attached", "attach-project": "attached", "archive": "archived",
    "snooze": "snoozed", "dismiss": "dismissed", "remove": "removed", "revoke": "revoked",
    "sources": "open", "notes": "noted", "links": "linked",
}

BRIEF_TITLES = {"daily": "Daily brief", "project": "Project brief", "contact": "Contact brief",
                "meeting-prep": "Meeting preparation", "what-changed": "What changed"}


def posted_json(request: Request):
    try:
        return json.loads(request.body) if request.body else None
    except ValueError:
        return None


def demo_answer(request: Request) -> Answer:
    reply = demo_reply(request.method, request.path or "", posted_json(request))
    if reply is None:
        return json_answer(404, {"detail": f"no demo reply for {request.method} {request.path}"})
    return json_answer(200, reply)


def demo_reply(method: str, path: str, body):
    """The canned reply for one request, or None for an unknown path."""
    segments = [urllib.parse.unquote(s) for s in path.strip("/").split("/")]
    fields = body if isinstance(body, dict) else {}
    # The older service paths the client falls back to.
    legacy = {("v1", "ask"): "ask", ("v1", "search"): "search", ("v1", "capture", "text"): "capture-text",
              ("v1", "capture", "file"): "capture-file"}
    if tuple(segments) in legacy:
        return canned_reply(legacy[tuple(segments)], None, fields)
    if segments[:2] == ["v1", "jobs"] and len(segments) == 3:
        return canned_reply("job", segments[2], fields)
    if segments[:2] == ["v1", "captures"] and len(segments) == 4 and segments[3] == "status":
        return canned_reply("capture-status", segments[2], fields)
    if segments[:2] == ["api", "topics"] and len(segments) == 3 and method == "POST":
        return canned_reply("topics-" + segments[2], None, fields)
    if segments[:2] != ["api", "cli"]:
        return None
    rest = segments[2:]
    routes = [
        ("GET", ["jobs", None], "job"), ("GET", ["capture", "status", None], "capture-status"),
        ("POST", ["capture", "text"], "capture-text"), ("POST", ["capture", "file"], "capture-file"),
        ("POST", ["search"], "search"), ("POST", ["ask"], "ask"),
        ("POST", ["briefs", None], "brief"), ("POST", ["calendar", "meeting-prep", None], "brief"),
        ("PUT", ["calendar", "events"], "events-upsert"),
        ("POST", ["preferences", "resolve"], "preferences-resolve"),
        ("GET", ["preferences", None, "evidence"], "evidence"),
        ("POST", ["task-assertions", "bulk-review"], "bulk-review"),
    ]
    for want_method, pattern, kind in routes:
        if method == want_method and len(rest) == len(pattern) and \
                all(p is None or p == s for p, s in zip(pattern, rest)):
            variable = next((s for p, s in zip(pattern, rest) if p is None), None)
            return canned_reply(kind, variable, fields)
    for prefix, collection, sample, record in FAMILIES:
        if tuple(rest[:len(prefix)]) == prefix:
            return record_reply(method, rest[len(prefix):], collection, SAMPLES[sample], record, fields)
    return None


def record_reply(method, rest, collection, samples, record, fields):
    if method == "GET" and not rest:
        return {collection: samples, "total": len(samples)}
    if record is None:
        return None
    if method == "GET" and len(rest) == 1:
        return {record: dict(samples[0], id=rest[0])}
    if method == "POST" and not rest:
        created = {"id": samples[0]["id"].split("-")[0] + "-9", "status": samples[0].get("status", "ok")}
        created.update({k: v for k, v in fields.items() if k != "velt_id"})
        return {record: created, "id": created["id"], "status": "ok", "received": fields}
    if method == "PATCH" and len(rest) == 1:
        updated = dict(samples[0], id=rest[0])
        updated.update({k: v for k, v in fields.items() if k != "velt_id"})
        return {record: updated, "id": rest[0], "status": "ok", "received": fields}
    if method == "POST" and len(rest) == 2 and rest[1] in ACTION_STATES:
        changed = dict(samples[0], id=rest[0], status=ACTION_STATES[rest[1]])
        return {record: changed, "id": rest[0], "status": "ok", "received": fields}
    return None


def canned_reply(kind, variable, fields):
    if kind == "job":
        return {"job_id": variable, "status": "completed", "processing_state": "completed",
                "task_type": "ingest", "capture_id": "C-1", "source_ids": ["S-1"], "memory_ids": ["M-1"]}
    if kind == "capture-status":
        return {"capture_id": variable, "job_id": "J-1", "status": "completed", "processing_state": "indexed",
                "file_ids": ["F-1"], "source_ids": ["S-1"],
                "source_links": [{"url": "https://docs.example.com/board-memo"}],
                "files": [{"file_id": "F-1", "status": "done"}]}
    if kind == "capture-text":
        return {"job_id": "J-1", "capture_id": "C-1", "status": "queued"}
    if kind == "capture-file":
        return {"job_id": "J-2", "capture_id": "C-2", "file_id": "F-1", "status": "queued"}
    if kind == "search":
        return {"results": [
            {"id": "N-1", "node_type": "Document", "title": "Board memo draft",
             "snippet": "Revenue grew 12% over the quarter...", "score": 0.92},
            {"id": "N-2", "node_type": "Task", "title": "Draft board memo", "snippet": "Due Friday", "score": 0.81},
            {"node_id": "N-3", "data": {"type": "Email", "name": "Re: venue", "text": "Holding the 14th"},
             "distance": 0.35},
        ]}
    if kind == "ask":
        return {"answer": "The board memo is due on Friday; the draft is in the shared folder.",
                "source_ids": ["S-1", "S-2"],
                "sources": [{"id": "S-1", "title": "Board memo draft"}, {"id": "S-2", "title": "Calendar"}],
                "citations": [{"source_id": "S-1", "quote": "due Friday"}],
                "report_ids": [], "suggested_title": "Board memo deadline"}
    if kind == "topics-query":
        topics = [t for t in fields.get("topics", []) if isinstance(t, str)] or ["board"]
        items = [
            {"id": "N-1", "node_type": "Document", "title": "Board memo draft", "snippet": "Revenue grew 12%",
             "updated_at": "2026-01-12T10:00:00Z", "created_at": "2026-01-05T09:00:00Z", "matched_topics": topics},
            {"id": "N-2", "node_type": "Task", "title": "Draft board memo", "snippet": "Due Friday",
             "updatedAt": "2026-01-13T16:20:00Z", "matched_topics": topics[:1]},
        ]
        return {"items": items, "paging": {"limit": fields.get("limit", 25), "offset": fields.get("offset", 0),
                                           "total": len(items), "has_more": False}}
    if kind == "topics-activity":
        return {"total": 5, "by_node_type": [{"node_type": "Task", "count": 3}, {"node_type": "Document", "count": 2}]}
    if kind == "brief":
        return {"brief": {"id": "B-1", "title": BRIEF_TITLES.get(variable, "Meeting preparation"),
                          "status": "ready", "sections": [
                              {"heading": "Today", "items": ["Board prep at 14:00", "Draft board memo (due Friday)"]},
                              {"heading": "Waiting on", "items": ["Budget numbers from Ines"]}]},
                "received": fields}
    if kind == "events-upsert":
        events = fields.get("events") if isinstance(fields.get("events"), list) else []
        return {"events": events, "upserted": len(events), "status": "ok"}
    if kind == "preferences-resolve":
        return {"preferences": SAMPLES["preferences"][:1], "resolved": True, "received": fields}
    if kind == "evidence":
        return {"preference": dict(SAMPLES["preferences"][0], id=variable),
                "evidence": [{"source_id": "S-1", "quote": "Please leave 15 minutes between meetings."}]}
    if kind == "bulk-review":
        return {"assertions": SAMPLES["task_assertions"], "reviewed": len(SAMPLES["task_assertions"]),
                "status": "ok"}
    return None


# --------------------------------------------------------------------------
# Server

class Config:
    def __init__(self, log: RequestLog, script: Script, demo: bool, proxy: str | None,
                 tls: ssl.SSLContext | None):
        self.log, self.script, self.demo, self.proxy, self.tls = log, script, demo, proxy, tls


def serve_connection(raw: socket.socket, config: Config) -> None:
    sock = raw
    try:
        if config.tls is not None:
            try:
                sock = config.tls.wrap_socket(raw, server_side=True)
            except (ssl.SSLError, OSError) as error:
                note(f"TLS handshake failed: {error}")
                return
        Exchange(sock, config).run()
    except (ConnectionError, ssl.SSLError, socket.timeout) as error:
        note(f"connection ended: {error}")
    except Exception:  # a fault in one exchange must not stop the server
        note("unexpected error:\n" + traceback.format_exc())
    finally:
        try:
            sock.close()
        except OSError:
            pass


def accept_forever(listener: socket.socket, config: Config) -> None:
    while True:
        try:
            raw, _ = listener.accept()
            # Head and body go out in separate writes; without this, Nagle's
            # algorithm delays every answer by a delayed-ACK round.
            raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError as error:
            note(f"accept failed: {error}")
            threading.Event().wait(0.05)
            continue
        threading.Thread(target=serve_connection, args=(raw, config), daemon=True).start()


def wait_for_stop() -> None:
    """Returns at end of standard input; on a terminal, waits for a signal."""
    try:
        watch = not os.isatty(0)
    except OSError:
        watch = False
    if watch:
        try:
            while os.read(0, 4096):
                pass
            return
        except OSError:
            pass  # no readable standard input: wait for a signal instead
    while True:
        signal.pause()


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Local fake of the Torvane service.")
    parser.add_argument("--tls", action="store_true", help="serve HTTPS with a throw-away CA")
    variant = parser.add_mutually_exclusive_group()
    variant.add_argument("--untrusted", action="store_true", help="serve a certificate of an unknown CA")
    variant.add_argument("--expired", action="store_true", help="serve a certificate that has expired")
    parser.add_argument("--state-dir", help="certificates and request log (default: a new temporary dir)")
    parser.add_argument("--script", help="JSON array of answer rules, re-read at every request")
    parser.add_argument("--demo", action="store_true", help="canned answers for unscripted paths")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: any free one)")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--proxy", action="store_true", help="act as an HTTP proxy to 127.0.0.1")
    mode.add_argument("--proxy-refuse", action="store_true", help="act as a proxy that refuses everything")
    args = parser.parse_args(argv)
    if (args.untrusted or args.expired) and not args.tls:
        parser.error("--untrusted and --expired need --tls")
    if args.tls and (args.proxy or args.proxy_refuse):
        parser.error("the proxy speaks plain HTTP; --tls cannot be combined with it")
    return args


def main(argv=None) -> int:
    args = parse_args(argv)
    state_dir = os.path.abspath(args.state_dir or tempfile.mkdtemp(prefix="torv-fake-"))
    os.makedirs(state_dir, exist_ok=True)
    try:
        return serve(args, state_dir)
    finally:
        if not args.state_dir:  # a directory of our own making goes with us
            shutil.rmtree(state_dir, ignore_errors=True)


def serve(args, state_dir: str) -> int:
    log = RequestLog(os.path.join(state_dir, "requests.jsonl"))

    tls_context, ca_file, ca_dir = None, None, None
    if args.tls:
        variant = "untrusted" if args.untrusted else "expired" if args.expired else "good"
        try:
            ca_file, ca_dir, cert, key = make_certificates(state_dir, variant)
        except (RuntimeError, OSError) as error:
            note(f"cannot make certificates: {error}")
            return 1
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(cert, key)
        tls_context.set_alpn_protocols(["http/1.1"])

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind((LOOPBACK, args.port))
    except OSError as error:
        note(f"cannot listen on {LOOPBACK}:{args.port}: {error}")
        return 1
    listener.listen(128)
    port = listener.getsockname()[1]

    proxy = "refuse" if args.proxy_refuse else "forward" if args.proxy else None
    script = Script(os.path.abspath(args.script) if args.script else None)
    config = Config(log, script, args.demo, proxy, tls_context)
    threading.Thread(target=accept_forever, args=(listener, config), daemon=True).start()

    def stop(_signum, _frame):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    scheme = "https" if args.tls else "http"
    print(json.dumps({"port": port, "url": f"{scheme}://{LOOPBACK}:{port}", "ca_file": ca_file,
                      "ca_dir": ca_dir, "log": log.path}), flush=True)
    try:
        wait_for_stop()
    except SystemExit:
        pass
    listener.close()
    return 0


if __name__ == "__main__":
    status = main()
    try:
        sys.stdout.flush()
    except OSError:
        pass
    os._exit(status)  # connection threads may still hang on stalled clients
