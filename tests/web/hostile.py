#!/usr/bin/env python3
"""Hostile clients against the real program's live page (standard library only).

   hostile.py on    wrong keys, a long address, 10 MB of headers, 100 slow clients, half-open
                    connections and a POST, while one page follows the event stream: the
                    program's resident memory grows by at most RSS_BOUND_KB, the page's stream
                    keeps ticking (the window goes on building snapshots) and the chart is
                    still served afterwards.
   hostile.py off   the page switched off: the program has no TCP or UDP socket at all, and
                    neither its network module nor Qt Network is loaded.
Needs LIVE_URL and KORVANE_PID (live_program.sh)."""
import os
import socket
import sys
import threading
import time
import urllib.parse

RSS_BOUND_KB = 16 * 1024
URL = urllib.parse.urlsplit(os.environ["LIVE_URL"])
HOST, PORT, PATH = URL.hostname, URL.port, URL.path
KEY = PATH.strip("/")
PID = int(os.environ["KORVANE_PID"])
failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def rss_kb():
    with open(f"/proc/{PID}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def connect(timeout=5):
    s = socket.create_connection((HOST, PORT), timeout=timeout)
    s.settimeout(timeout)
    return s


def ask(request, timeout=5):
    """Sends request; returns the status line ('' when closed without one)."""
    with connect(timeout) as s:
        try:
            s.sendall(request)
        except OSError:
            pass  # closed while sending: the answer may still be there
        data = b""
        try:
            while chunk := s.recv(65536):
                data += chunk
        except OSError:
            pass
    return data.split(b"\r\n", 1)[0].decode("latin-1")


def follow(times):
    """A page following the event stream: notes when each snapshot came."""
    with connect(10) as s:
        s.sendall(f"GET {PATH}events HTTP/1.1\r\n\r\n".encode())
        while chunk := s.recv(65536):
            times += [time.monotonic()] * chunk.count(b"event: snapshot\n")


def program_sockets():
    """The program's TCP and UDP sockets, by the inodes of its descriptors."""
    inodes = set()
    for fd in os.listdir(f"/proc/{PID}/fd"):
        try:
            target = os.readlink(f"/proc/{PID}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("tcp", "tcp6", "udp", "udp6"):
        with open(f"/proc/net/{table}") as lines:
            next(lines)
            found += [f"{table} {line.split()[1]}" for line in lines if line.split()[9] in inodes]
    return found


def network_libraries():
    """What of the network module is mapped into the program."""
    with open(f"/proc/{PID}/maps") as maps:
        return sorted({line.split()[-1] for line in maps if "korvane-network" in line or "libQt6Network" in line})


def check_off():
    if (sockets := program_sockets()):
        fail(f"the page is off but the program has sockets: {sockets}")
    if (libraries := network_libraries()):
        fail(f"the page and the alerts are off but the program loaded {libraries}")
    try:
        ask(f"GET {PATH} HTTP/1.1\r\n\r\n".encode(), timeout=2)
        fail("something answers on the page's port while it is off")
    except ConnectionRefusedError:
        pass


def slow_client():
    """A byte a second, for longer than a request head may take."""
    try:
        with connect(10) as s:
            for c in f"GET {PATH}"[:8].encode():
                s.sendall(bytes([c]))
                time.sleep(1)
    except OSError:
        pass


def check_on():
    if not any("korvane-network" in library for library in network_libraries()):
        fail("the page answers but the network module is not mapped")
    times = []
    stream = threading.Thread(target=follow, args=(times,), daemon=True)
    stream.start()
    time.sleep(3)
    rss_before = rss_kb()
    began = time.monotonic()
    rss_peak = rss_before
    wrong = KEY[:-1] + ("0" if KEY[-1] != "0" else "1")

    rows = [
        ("wrong keys", lambda: [ask(f"GET /{wrong}/ HTTP/1.1\r\n\r\n".encode()) for _ in range(50)][-1], "HTTP/1.1 404"),
        ("1 MB address", lambda: ask(b"GET /" + b"a" * (1 << 20) + b" HTTP/1.1\r\n\r\n"), "HTTP/1.1 431"),
        ("10 MB of headers",
         lambda: ask(f"GET {PATH} HTTP/1.1\r\n".encode() + (b"X-Filler: " + b"z" * 52 + b"\r\n") * (10 << 20 >> 6)),
         "HTTP/1.1 431"),
        ("POST with the key", lambda: ask(f"POST {PATH} HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n".encode() + b"p" * (1 << 20)),
         "HTTP/1.1 405"),
    ]
    for name, attack, expected in rows:
        status = attack()
        rss_peak = max(rss_peak, rss_kb())
        if not status.startswith(expected):
            fail(f"{name}: {status!r}, not {expected}")

    # 100 slow clients and 30 half-open ones at once; the server keeps at most a few and closes
    # the rest at once, and those it keeps once their time is up.
    threads = [threading.Thread(target=slow_client, daemon=True) for _ in range(100)]
    half_open = []
    for t in threads:
        t.start()
    for _ in range(30):
        try:
            s = connect(15)
            s.sendall(f"GET {PATH} HTT".encode())
            half_open.append(s)
        except OSError:
            pass
    time.sleep(2)
    rss_peak = max(rss_peak, rss_kb())
    for t in threads:
        t.join(20)
    deadline = time.monotonic() + 15
    for s in half_open:
        s.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            if s.recv(1) != b"":
                fail("a half-open connection got an answer")
        except socket.timeout:
            fail("a half-open connection was kept past its time")
        except OSError:
            pass
        s.close()
    rss_peak = max(rss_peak, rss_kb())

    # The page still follows, and a new request for the chart is served.
    status = ""
    for _ in range(30):
        status = ask(f"GET {PATH}chart.png?v=1 HTTP/1.1\r\n\r\n".encode())
        if status.startswith("HTTP/1.1 200"):
            break
        time.sleep(0.5)
    if not status.startswith("HTTP/1.1 200"):
        fail(f"chart.png after the attacks: {status!r}")
    # From the first attack to the chart's answer, the stream never fell silent for long.
    span = [began] + [t for t in times if t > began] + [time.monotonic()]
    gaps = [b - a for a, b in zip(span, span[1:])]
    print(f"{len(times)} snapshots while attacked, longest gap {max(gaps, default=0):.2f} s; "
          f"resident memory {rss_before} kB before, at most {rss_peak} kB")
    if max(gaps) > 3:
        fail("the page's event stream stalled")
    if rss_peak - rss_before > RSS_BOUND_KB:
        fail(f"resident memory grew by {rss_peak - rss_before} kB, more than {RSS_BOUND_KB} kB")
    if not stream.is_alive():
        fail("the page's event stream was closed")


(check_on if sys.argv[1] == "on" else check_off)()
sys.exit(1 if failures else 0)
