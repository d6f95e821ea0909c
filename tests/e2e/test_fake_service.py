"""The fake service itself: every other end-to-end test trusts its log and its answers."""

import base64
import hashlib
import http.client
import json
import os
import socket
import ssl
import time
import unittest

from harness import HANG_GUARD, FakeService

# How long a socket read waits before the test calls the service hung: only
# a fault reaches it, however busy the machine.
WAIT = HANG_GUARD
# How long a read waits on a stalled answer to see that nothing comes: the
# wait only ends early when the service sends what it must not, so a busy
# machine cannot fail it.
STALL_PROBE = 0.5


def raw_exchange(service, data: bytes, *, timeout=WAIT, context=None) -> bytes:
    """Sends `data` as is and returns everything received until the service closes."""
    sock = socket.create_connection(("127.0.0.1", service.port), timeout=timeout)
    if context is not None:
        sock = context.wrap_socket(sock, server_hostname="127.0.0.1")
    with sock:
        sock.sendall(data)
        received = b""
        while chunk := sock.recv(65536):
            received += chunk
        return received


def split_answer(answer: bytes):
    head, _, body = answer.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    return lines[0], [line.split(": ", 1) for line in lines[1:]], body


def trusting(ca_file=None, ca_dir=None) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)  # verifies peer and host name
    context.load_verify_locations(cafile=ca_file, capath=ca_dir)
    return context


class RecordingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = FakeService().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.service.__exit__(None, None, None)

    def setUp(self):
        self.service.clear_requests()
        self.service.set_script([])

    def test_startup_line(self):
        self.assertEqual(self.service.url, f"http://127.0.0.1:{self.service.port}")
        self.assertIsNone(self.service.ca_file)
        self.assertIsNone(self.service.ca_dir)
        self.assertEqual(self.service.log_path, os.path.join(self.service.state_dir, "requests.jsonl"))

    def test_request_recorded_exactly_in_wire_order(self):
        raw = (b"GET /api/cli/tasks?status=open%2Cdone&tags=a+b HTTP/1.1\r\n"
               b"Host: 127.0.0.1\r\nx-lower: 1\r\nAuthorization: Bearer t\r\n"
               b"X-Dup: first\r\nX-Dup:  second  \r\nX-Velt-Context: v\xc3\xa9lt\r\n\r\n")
        answer = raw_exchange(self.service, raw)
        self.assertTrue(answer.startswith(b"HTTP/1.1 404 Not Found\r\n"))
        self.assertEqual(split_answer(answer)[2], b'{"detail":"no scripted reply"}')
        [entry] = self.service.requests()
        self.assertEqual(list(entry), ["seq", "method", "target", "path", "query", "version", "headers",
                                       "body_size", "body_sha256", "body_b64", "body", "tls", "body_bytes"])
        self.assertEqual(entry["method"], "GET")
        self.assertEqual(entry["target"], "/api/cli/tasks?status=open%2Cdone&tags=a+b")
        self.assertEqual(entry["path"], "/api/cli/tasks")
        self.assertEqual(entry["query"], "status=open%2Cdone&tags=a+b")
        self.assertEqual(entry["version"], "HTTP/1.1")
        self.assertEqual(entry["headers"], [["Host", "127.0.0.1"], ["x-lower", "1"], ["Authorization", "Bearer t"],
                                            ["X-Dup", "first"], ["X-Dup", "second"], ["X-Velt-Context", "vélt"]])
        self.assertEqual((entry["body"], entry["body_bytes"], entry["tls"]), ("", b"", False))

    def test_query_absent_and_empty_differ(self):
        for target, path, query in [("/a", "/a", None), ("/a?", "/a", ""), ("/a/b%2Fc?x", "/a/b%2Fc", "x"),
                                    ("http://127.0.0.1:9/p?q=1", "/p", "q=1"), ("http://127.0.0.1:9", "/", None)]:
            with self.subTest(target=target):
                self.service.clear_requests()
                raw_exchange(self.service, f"GET {target} HTTP/1.1\r\nHost: h\r\n\r\n".encode())
                [entry] = self.service.requests()
                self.assertEqual((entry["target"], entry["path"], entry["query"]), (target, path, query))

    def test_bodies(self):
        binary = bytes(range(256))
        cases = [
            ("content-length, not UTF-8", b"Content-Length: 256\r\n\r\n" + binary, binary),
            ("content-length, UTF-8", b'Content-Length: 10\r\n\r\n{"k":"\xc3\xa9"}', '{"k":"é"}'.encode()),
            ("chunked", b"Transfer-Encoding: chunked\r\n\r\n4;ext=1\r\nabcd\r\n2\r\nef\r\n0\r\nTrailer: x\r\n\r\n",
             b"abcdef"),
            ("no length", b"\r\n", b""),
        ]
        for name, rest, body in cases:
            with self.subTest(name):
                self.service.clear_requests()
                answer = raw_exchange(self.service, b"POST /up HTTP/1.1\r\nHost: h\r\n" + rest)
                self.assertTrue(answer.startswith(b"HTTP/1.1 404 "))
                [entry] = self.service.requests()
                self.assertEqual(entry["body_bytes"], body)
                self.assertEqual(base64.b64decode(entry["body_b64"]), body)
                self.assertEqual((entry["body_size"], entry["body_sha256"]),
                                 (len(body), hashlib.sha256(body).hexdigest()))
                try:
                    expected_text = body.decode("utf-8")
                except UnicodeDecodeError:
                    expected_text = None
                self.assertEqual(entry["body"], expected_text)

    def test_large_body_is_logged_to_a_file(self):
        # Over 1 MiB the line has the size and digest, and a file the raw bytes;
        # one byte less stays inline. Valid UTF-8, so that "body" would be filled.
        for size, inline in [(1 << 20, True), ((1 << 20) + 1, False)]:
            with self.subTest(size=size):
                self.service.clear_requests()
                body = b"a" * (size - 1) + b"\n"
                answer = raw_exchange(self.service, b"POST /up HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % size + body)
                self.assertTrue(answer.startswith(b"HTTP/1.1 404 "))
                [entry] = self.service.requests()
                self.assertEqual((entry["body_size"], entry["body_sha256"], entry["body_bytes"] == body),
                                 (size, hashlib.sha256(body).hexdigest(), True))
                self.assertEqual("body_file" not in entry, inline)
                self.assertEqual(entry["body"] is not None, inline)
                self.assertEqual(entry["body_b64"] is not None, inline)

    def test_a_held_connection_is_logged_while_it_is_held(self):
        self.service.set_script([{"path": "/stall", "fault": "stall"}])
        held = socket.create_connection(("127.0.0.1", self.service.port), timeout=WAIT)
        with held:
            held.sendall(b"GET /stall HTTP/1.1\r\n\r\n")
            deadline = time.monotonic() + WAIT  # until the service has read it; only a fault reaches this
            while not (logged := self.service.requests()) and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual([e["path"] for e in logged], ["/stall"])

    def test_expect_continue(self):
        sock = socket.create_connection(("127.0.0.1", self.service.port), timeout=WAIT)
        with sock:
            sock.sendall(b"POST /e HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n")
            self.assertEqual(sock.recv(25), b"HTTP/1.1 100 Continue\r\n\r\n")
            sock.sendall(b"abc")
            self.assertTrue(sock.recv(100).startswith(b"HTTP/1.1 404 "))
        self.assertEqual(self.service.requests()[0]["body_bytes"], b"abc")

    def test_malformed_requests_get_400_and_the_service_survives(self):
        for raw in [b"garbage\r\n\r\n", b"GET / HTTP/1.1\r\nno colon here\r\n\r\n",
                    b"GET /x HTTP/1.1 extra\r\n\r\n", b"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
                    b"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                    b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                    b"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", b"\xff\xfe\x00\r\n\r\n"]:
            with self.subTest(raw=raw):
                self.assertTrue(raw_exchange(self.service, raw).startswith(b"HTTP/1.1 400 "))
        for raw in [b"", b"GET / HTTP/1.1\r\nHost: h\r\n", b"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"]:
            sock = socket.create_connection(("127.0.0.1", self.service.port), timeout=WAIT)
            sock.sendall(raw)
            sock.close()  # gone mid-request
        self.assertEqual(self.service.requests(), [])
        self.assertTrue(raw_exchange(self.service, b"GET /ok HTTP/1.1\r\n\r\n").startswith(b"HTTP/1.1 404 "))
        self.assertEqual([e["target"] for e in self.service.requests()], ["/ok"])


class ScriptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = FakeService().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.service.__exit__(None, None, None)

    def setUp(self):
        self.service.clear_requests()

    def request(self, method, target, body=None, timeout=WAIT):
        connection = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=timeout)
        try:
            connection.request(method, target, body=body)
            response = connection.getresponse()
            return response.status, response.reason, response.getheaders(), response.read()
        finally:
            connection.close()

    def test_first_matching_rule_answers(self):
        self.service.set_script([
            {"method": "POST", "path": "/t", "body": "post"},
            {"target": "/t?x=1", "body": "target"},
            {"path": "/t", "times": 2, "body": "twice"},
            {"path": "/t", "body": "after"},
        ])
        self.assertEqual(self.request("POST", "/t?x=1", b"{}")[3], b"post")
        self.assertEqual(self.request("GET", "/t?x=1")[3], b"target")
        self.assertEqual([self.request("GET", "/t?y")[3] for _ in range(3)], [b"twice", b"twice", b"after"])
        self.service.set_script([{"path": "/t", "times": 1, "body": "again"}])  # counts start afresh
        self.assertEqual(self.request("GET", "/t")[3], b"again")
        self.assertEqual(self.request("GET", "/t")[:2], (404, "Not Found"))
        self.assertEqual(len(self.service.requests()), 7)  # every request is logged, answered or not

    def test_answer_fields(self):
        self.service.set_script([
            {"path": "/json", "status": 201, "headers": [["X-B", "2"], ["X-A", "1"]],
             "body_json": {"z": 1, "a": [True, None, "é"]}},
            {"path": "/reason", "status": 599, "reason": "Odd Thing", "body": "text é"},
            {"path": "/b64", "body_b64": base64.b64encode(b"\x00\xff").decode()},
            {"path": "/typed", "headers": [["Content-Type", "text/plain"]], "body_json": 1},
            {"path": "/big", "size": 100003, "body_repeat": "ab"},
        ])
        raw = raw_exchange(self.service, b"GET /json HTTP/1.1\r\n\r\n")
        status_line, headers, body = split_answer(raw)
        self.assertEqual(status_line, "HTTP/1.1 201 Created")
        self.assertEqual(headers, [["X-B", "2"], ["X-A", "1"], ["Content-Type", "application/json"],
                                   ["Content-Length", str(len(body))], ["Connection", "close"]])
        self.assertEqual(body, '{"z":1,"a":[true,null,"é"]}'.encode())
        self.assertEqual(self.request("GET", "/reason")[::3], (599, "text é".encode()))
        self.assertEqual(self.request("GET", "/reason")[1], "Odd Thing")
        self.assertEqual(self.request("GET", "/b64")[3], b"\x00\xff")
        status, _, headers, body = self.request("GET", "/typed")
        self.assertEqual((dict(headers)["Content-Type"], body), ("text/plain", b"1"))
        _, _, headers, body = self.request("GET", "/big")
        self.assertEqual((len(body), body[:5], body[-3:]), (100003, b"ababa", b"aba"))
        self.assertEqual(dict(headers)["Content-Length"], "100003")

    def test_no_length_ends_at_close(self):
        self.service.set_script([{"path": "/n", "no_length": True, "body": "until close"}])
        status_line, headers, body = split_answer(raw_exchange(self.service, b"GET /n HTTP/1.1\r\n\r\n"))
        self.assertEqual((status_line, headers, body), ("HTTP/1.1 200 OK", [["Connection", "close"]], b"until close"))

    def test_bad_script_answers_500(self):
        for script in ["{not json", '{"a":1}', '[{"status":"x"}]', '[{"fault":"melt"}]', '[{"times":"1"}]',
                       '[{"body_b64":"!!"}]']:
            with self.subTest(script=script):
                with open(self.service.script_path, "w") as out:
                    out.write(script)
                status, _, _, body = self.request("GET", "/x")
                self.assertEqual(status, 500)
                self.assertIn("bad script", json.loads(body)["detail"])

    def test_redirect(self):
        self.service.set_script([{"path": "/r", "fault": "redirect", "location": "/target?a=1"},
                                 {"path": "/r307", "fault": "redirect", "status": 307, "location": "http://127.0.0.1:1/x"}])
        status, _, headers, body = self.request("GET", "/r")
        self.assertEqual((status, dict(headers)["Location"], body), (302, "/target?a=1", b""))
        status, _, headers, _ = self.request("POST", "/r307", b"{}")
        self.assertEqual((status, dict(headers)["Location"]), (307, "http://127.0.0.1:1/x"))

    def test_faults(self):
        self.service.set_script([
            {"path": "/stall", "fault": "stall"},
            {"path": "/stall_body", "fault": "stall_body", "body": "0123456789"},
            {"path": "/close_mid_body", "fault": "close_mid_body", "body": "0123456789"},
            {"path": "/close", "fault": "close", "body": "never sent"},
        ])
        with self.assertRaises(socket.timeout):
            self.request("GET", "/stall", timeout=STALL_PROBE)
        connection = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=WAIT)
        connection.request("GET", "/stall_body")
        sock = connection.sock  # the response reads from it; the connection lets go of it
        response = connection.getresponse()
        self.assertEqual((response.status, response.getheader("Content-Length")), (200, "10"))
        self.assertEqual(response.read(5), b"01234")
        sock.settimeout(STALL_PROBE)  # what was sent has come; the rest never does
        with self.assertRaises(socket.timeout):
            response.read(1)
        connection.close()
        with self.assertRaises(http.client.IncompleteRead) as cut:
            self.request("GET", "/close_mid_body")
        self.assertEqual(cut.exception.partial, b"01234")
        self.assertEqual(raw_exchange(self.service, b"GET /close HTTP/1.1\r\n\r\n"), b"")
        self.assertEqual([e["path"] for e in self.service.requests()],
                         ["/stall", "/stall_body", "/close_mid_body", "/close"])


class TlsTest(unittest.TestCase):
    def test_trust_with_ca_file_and_ca_dir(self):
        with FakeService(tls=True, script=[{"path": "/s", "body": "secure"}]) as service:
            self.assertEqual(service.url, f"https://127.0.0.1:{service.port}")
            self.assertEqual(service.ca_file, os.path.join(service.state_dir, "ca.pem"))
            self.assertTrue(any(name.endswith(".0") for name in os.listdir(service.ca_dir)))
            for context in (trusting(ca_file=service.ca_file), trusting(ca_dir=service.ca_dir)):
                answer = raw_exchange(service, b"GET /s HTTP/1.1\r\nHost: localhost\r\n\r\n", context=context)
                self.assertEqual(split_answer(answer)[2], b"secure")
            connection = http.client.HTTPSConnection("localhost", service.port, timeout=WAIT,
                                                     context=trusting(ca_file=service.ca_file))
            connection.request("GET", "/s")
            self.assertEqual(connection.getresponse().read(), b"secure")
            connection.close()
            with self.assertRaises(ssl.SSLCertVerificationError):
                raw_exchange(service, b"GET /s HTTP/1.1\r\n\r\n", context=ssl.create_default_context())
            self.assertEqual([(e["path"], e["tls"]) for e in service.requests()], [("/s", True)] * 3)

    def test_untrusted_and_expired_certificates_are_refused(self):
        for flag, reason in [("--untrusted", "unable to get local issuer certificate"),
                             ("--expired", "certificate has expired")]:
            with self.subTest(flag), FakeService(tls=True, extra_args=[flag]) as service:
                with self.assertRaises(ssl.SSLCertVerificationError) as refused:
                    raw_exchange(service, b"GET / HTTP/1.1\r\n\r\n", context=trusting(ca_file=service.ca_file))
                self.assertIn(reason, str(refused.exception))
                self.assertEqual(service.requests(), [])


class DemoTest(unittest.TestCase):
    def test_canned_answers(self):
        with FakeService(demo=True, script=[{"path": "/api/cli/projects", "body_json": {"scripted": True}}]) as service:
            def get(method, target, body=None):
                connection = http.client.HTTPConnection("127.0.0.1", service.port, timeout=WAIT)
                connection.request(method, target, body=body, headers={"Content-Type": "application/json"})
                response = connection.getresponse()
                result = response.status, json.loads(response.read())
                connection.close()
                return result
            status, tasks = get("GET", "/api/cli/tasks?status=open&limit=50&offset=0")
            self.assertEqual((status, tasks["total"], tasks["tasks"][0]["id"]), (200, 2, "T-1"))
            status, created = get("POST", "/api/cli/tasks", b'{"title":"Call back","velt_id":"v"}')
            self.assertEqual((status, created["status"], created["received"]),
                             (200, "ok", {"title": "Call back", "velt_id": "v"}))
            self.assertEqual(get("GET", "/api/cli/jobs/J-7")[1]["job_id"], "J-7")
            self.assertEqual(get("GET", "/v1/captures/C-3/status")[1]["capture_id"], "C-3")
            self.assertIn("results", get("POST", "/api/cli/search", b'{"query":"memo"}')[1])
            self.assertTrue(get("POST", "/api/cli/ask", b'{"question":"when?"}')[1]["answer"])
            self.assertEqual(get("POST", "/api/topics/query", b'{"topics":["x"]}')[1]["items"][0]["matched_topics"], ["x"])
            self.assertEqual(get("GET", "/api/cli/projects"), (200, {"scripted": True}))
            self.assertEqual(get("GET", "/api/cli/nothing-here")[0], 404)


class ProxyTest(unittest.TestCase):
    def test_forward_and_tunnel_to_loopback_only(self):
        with FakeService(extra_args=["--proxy"]) as proxy, \
                FakeService(script=[{"path": "/p", "body": "via proxy"}]) as plain, \
                FakeService(tls=True, script=[{"path": "/p", "body": "tunnelled"}]) as secure:
            target = f"http://127.0.0.1:{plain.port}/p?q=1"
            answer = raw_exchange(proxy, f"POST {target} HTTP/1.1\r\nHost: 127.0.0.1:{plain.port}\r\n"
                                         f"Proxy-Connection: Keep-Alive\r\nContent-Length: 2\r\n\r\nhi".encode())
            self.assertEqual(split_answer(answer)[2], b"via proxy")
            [forwarded] = plain.requests()
            self.assertEqual((forwarded["target"], forwarded["body_bytes"]), ("/p?q=1", b"hi"))
            self.assertNotIn("Proxy-Connection", [name for name, _ in forwarded["headers"]])

            connection = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=WAIT,
                                                     context=trusting(ca_file=secure.ca_file))
            connection.set_tunnel("127.0.0.1", secure.port)
            connection.request("GET", "/p")
            self.assertEqual(connection.getresponse().read(), b"tunnelled")
            connection.close()

            for line in [b"GET http://example.invalid/ HTTP/1.1", b"CONNECT example.invalid:443 HTTP/1.1",
                         b"CONNECT 10.0.0.1:443 HTTP/1.1", b"GET /not-absolute HTTP/1.1"]:
                with self.subTest(line=line):
                    status_line = split_answer(raw_exchange(proxy, line + b"\r\n\r\n"))[0]
                    self.assertIn(status_line.split(" ")[1], ("403", "400"))
            self.assertEqual([(e["method"], e["target"]) for e in proxy.requests()],
                             [("POST", target), ("CONNECT", f"127.0.0.1:{secure.port}"),
                              ("GET", "http://example.invalid/"), ("CONNECT", "example.invalid:443"),
                              ("CONNECT", "10.0.0.1:443"), ("GET", "/not-absolute")])
            self.assertEqual(proxy.requests()[0]["path"], "/p")

    def test_refusing_proxy(self):
        with FakeService(extra_args=["--proxy-refuse"]) as proxy, FakeService() as plain:
            for line in [f"GET http://127.0.0.1:{plain.port}/ HTTP/1.1", f"CONNECT 127.0.0.1:{plain.port} HTTP/1.1"]:
                status_line, _, body = split_answer(raw_exchange(proxy, line.encode() + b"\r\n\r\n"))
                self.assertEqual((status_line, body), ("HTTP/1.1 403 Forbidden", b"proxy refused"))
            self.assertEqual(len(proxy.requests()), 2)
            self.assertEqual(plain.requests(), [])


if __name__ == "__main__":
    unittest.main()
