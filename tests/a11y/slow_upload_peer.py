"""A loopback peer in front of the reference service: it passes every connection through,
except the first upload, which it reads slowly (so the progress bar moves for a while) and then
answers with HTTP 500 (so the attempt fails and the dialog offers a retry).

usage: slow_upload_peer.py SERVICE_PORT     prints "listening on 127.0.0.1:PORT"
"""
import socket
import sys
import threading
import time

service_port = int(sys.argv[1])
slowed = threading.Event()


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def relay(client, head):
    upstream = socket.create_connection(("127.0.0.1", service_port), timeout=30)
    upstream.sendall(head)
    back = threading.Thread(target=pump, args=(upstream, client), daemon=True)
    back.start()
    pump(client, upstream)
    back.join(30)
    upstream.close()


def slow_upload(client, head):
    while b"\r\n\r\n" not in head:
        more = client.recv(65536)
        if not more:
            return
        head += more
    headers, _, body = head.partition(b"\r\n\r\n")
    fields = {}
    for line in headers.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        fields[name.strip().lower()] = value.strip()
    if fields.get(b"expect", b"").lower() == b"100-continue":
        client.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    left = int(fields.get(b"content-length", b"0")) - len(body)
    deadline = time.monotonic() + 60
    while left > 0 and time.monotonic() < deadline:
        time.sleep(0.01)
        data = client.recv(min(left, 65536))
        if not data:
            break
        left -= len(data)
    client.sendall(b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")


def serve(client):
    try:
        head = client.recv(65536)
        if head.startswith(b"POST") and not slowed.is_set():
            slowed.set()
            slow_upload(client, head)
        elif head:
            relay(client, head)
    except OSError:
        pass
    finally:
        client.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
# A small receive window keeps the sender's bytes in the sender until this peer reads them.
listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("listening on 127.0.0.1:%d" % listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
