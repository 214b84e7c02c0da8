"""What a screen reader sees of bugpost over AT-SPI, and a press of its button.

usage: screen_reader_probe.py SHOT.png   (the program runs; its first upload is read slowly and
fails; SHOT.png is a picture of the screen in the failed state)
Prints one line per check; exits 1 at the first that fails.
"""
import subprocess
import sys
import time

import pyatspi

HEADLINE = "程序崩溃啦，囧。。"
INVITATION = "希望您将此错误报告发送给我们，帮助我们做得更好！"
SENDING = "正在发送崩溃报告，请稍候..."
FAILED = "发送失败！"


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


def wait_for(what, probe, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            got = probe()
        except Exception:  # an object that went away between two calls: look again
            got = None
        if got:
            return got
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "bugpost":
            return a
    return None


def dialog():
    a = app()
    return next((w for w in a if w is not None and w.getRole() == pyatspi.ROLE_DIALOG), None) if a else None


def controls(dlg, role):
    return [c for c in dlg if c is not None and c.getRole() == role]


def shown_labels(dlg):
    return sorted(l.name for l in controls(dlg, pyatspi.ROLE_LABEL) if showing(l))


def send_button(dlg):
    return next((b for b in controls(dlg, pyatspi.ROLE_PUSH_BUTTON) if b.name in ("发送", "重试")), None)


dlg = wait_for("the dialog on the bus", dialog, 20)
if dlg.name != "错误反馈":
    fail("dialog is named %r" % dlg.name)
wait_for("the dialog to be active", lambda: dlg.getState().contains(pyatspi.STATE_ACTIVE), 5)
print("dialog:", dlg.name)
if shown_labels(dlg) != sorted([HEADLINE, INVITATION]):
    fail("labels at start: %r" % shown_labels(dlg))
print("labels:", " | ".join(shown_labels(dlg)))
names = sorted(b.name for b in controls(dlg, pyatspi.ROLE_PUSH_BUTTON))
if names != sorted(["发送", "关闭"]):
    fail("buttons: %r" % names)
print("buttons:", " | ".join(names))
bars = controls(dlg, pyatspi.ROLE_PROGRESS_BAR)
if len(bars) != 1 or showing(bars[0]):
    fail("the progress bar should exist and be hidden before sending")
bar = bars[0]

button = send_button(dlg)
action = button.queryAction()
if action.nActions != 1:
    fail("the send button has %d actions" % action.nActions)
# The bridge answers before it acts, so the press shows in what follows, not in its reply.
action.doAction(0)
wait_for("the sending state", lambda: showing(bar) and shown_labels(dlg) == [SENDING] and not showing(button), 10)
print("sending: labels", shown_labels(dlg), "button hidden, bar showing")

# The slow upload: the bar's value climbs while the program sends.
value = bar.queryValue()
if value.minimumValue != 0 or value.maximumValue != 100:
    fail("progress range %r..%r" % (value.minimumValue, value.maximumValue))
seen = set()
deadline = time.monotonic() + 60
while time.monotonic() < deadline and shown_labels(dlg) == [SENDING]:
    seen.add(value.currentValue)
    time.sleep(0.05)
moving = sorted(v for v in seen if 0 < v < 100)
if len(moving) < 2:
    fail("progress values seen while sending: %r" % sorted(seen))
print("progress values while sending:", len(moving), "between", moving[0], "and", moving[-1])

wait_for("the failure", lambda: shown_labels(dlg) == [FAILED] and button.name == "重试" and showing(button), 30)
print("after failure: label", FAILED, "button", button.name, "bar at", value.currentValue)
subprocess.run(["import", "-window", "root", sys.argv[1]], check=False)

button.queryAction().doAction(0)
print("retry pressed")
# Accepted: the dialog closes and leaves the bus.
wait_for("the dialog to close", lambda: dialog() is None, 60)
print("PASS: dialog read, sent through its action, closed", flush=True)
