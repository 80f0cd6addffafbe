"""accessible_tree.py PID: the real program's tree read through AT-SPI as a screen reader does.
Every part of the main window and of the dialogs that shows and takes the focus, or has a role
that informs, is named; the changing parts say what EXPECTED says, at most once a second."""
import collections
import re
import subprocess
import sys
import time

import pyatspi as A
from gi.repository import GLib

pid = int(sys.argv[1])
MAIN = "Korvane 联机应用程序 - COM200"
INFORMATIVE = {getattr(A, "ROLE_" + r) for r in (
    "LABEL IMAGE CHART SCROLL_BAR SPIN_BUTTON TEXT TREE TABLE LIST PAGE_TAB_LIST PAGE_TAB PUSH_BUTTON CHECK_BOX "
    "RADIO_BUTTON COMBO_BOX STATUS_BAR MENU_BAR TOOL_BAR LIST_ITEM").split()}
# What, role, name, description: patterns matched whole.
EXPECTED = [
    ("chart", A.ROLE_CHART, "图表",
     r"全部曲线；时间 \d\d:\d\d:\d\d 至 \d\d:\d\d:\d\d；.*通道 \d：充电中，\d\.\d{3} V，\d+ mA，\d+ mAh.*"),
    ("frames received", A.ROLE_LABEL, r"接收帧数 [1-9]\d*", ".*"),
    ("frames lost", A.ROLE_LABEL, r"丢失帧数 \d+", ".*"),
    ("port state", A.ROLE_FILLER, "端口状态", "端口状态：已打开，正在接收数据.*"),
    ("charging channel box", A.ROLE_FRAME, r"通道 \d", r"充电中，容量 \d+ mAh"),
    ("idle channel box", A.ROLE_FRAME, r"通道 \d", r"空闲，容量 \d+ mAh"),
    ("tool bar button", A.ROLE_PUSH_BUTTON, r"打开\(O\)", ".*"),
]
failures = []


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def unnamed(window, where):
    for node in walk(window):
        state = node.getState()
        # A table cell's name is its text: one without is an empty cell, read as blank.
        if (state.contains(A.STATE_SHOWING) and not node.name.strip() and node.getRole() != A.ROLE_TABLE_CELL and
                (state.contains(A.STATE_FOCUSABLE) or node.getRole() in INFORMATIVE)):
            failures.append(f"{where}: a {node.getRoleName()} in '{node.parent.name}' has no name")


def window(name):
    for _ in range(50):
        for app in A.Registry.getDesktop(0):
            for top in (app if app is not None and app.get_process_id() == pid else []):
                if top is not None and top.name == name and top.getState().contains(A.STATE_SHOWING):
                    return top
        time.sleep(0.2)
    sys.exit(f"FAIL: no window '{name}'; {failures}")


def keys(title, *names):
    ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$"],
                         capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "100", *names], check=True)


def unmet():
    nodes = [(n.getRole(), n.name, n.description) for n in walk(main)]
    return [what for what, role, name, text in EXPECTED
            if not any(r == role and re.fullmatch(name, n) and re.fullmatch(text, d) for r, n, d in nodes)]


def frames():
    return next((int(n.name.split()[-1]) for n in walk(main) if re.fullmatch(r"接收帧数 \d+", n.name)), -1)


main = window(MAIN)
deadline = time.monotonic() + 20
while unmet() and time.monotonic() < deadline:
    time.sleep(0.5)
failures += [f"the {what} does not say what it should" for what in unmet()]
unnamed(main, "main window")

# Three seconds at line rate: the counter grows, and no part is told of more than a change a second.
heard = collections.Counter()
kinds = ("object:property-change:accessible-name", "object:property-change:accessible-description")
listen = lambda e: heard.update([(e.type, e.source.getRoleName(), e.source.getIndexInParent(), e.source.parent.name)])
before = frames()
A.Registry.registerEventListener(listen, *kinds)
loop = GLib.MainLoop()
GLib.timeout_add(3000, loop.quit)
loop.run()
A.Registry.deregisterEventListener(listen, *kinds)
if frames() <= before:
    failures.append(f"the frame count did not grow from {before}")
failures += [f"{key} told {count} times in 3 s" for key, count in heard.items() if count > 4]
if not heard:
    failures.append("no change was told in 3 s")

# The options dialog page by page, each chosen with a click in its page list.
keys(MAIN, "F8")
options = window("选项")
pages = next(n for n in walk(options) if n.getRole() == A.ROLE_LIST)
for page in pages:
    x, y, width, height = page.queryComponent().getExtents(A.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)
    time.sleep(0.3)
    unnamed(options, f"options page {page.name}")
keys("选项", "Escape")

# The port dialog, after the question whether to replace the open connection.
keys(MAIN, "ctrl+o")
question = window("Korvane 联机应用程序")
unnamed(question, "replace question")
next(n for n in walk(question) if n.name.startswith("确定")).queryAction().doAction(0)
unnamed(window("打开"), "port dialog")
keys("打开", "Escape")

# The stored recordings and the cells view.
for key, title in (("ctrl+r", "记录"), ("ctrl+h", "电池记录")):
    keys(MAIN, key)
    time.sleep(1)
    unnamed(window(title), title)
    keys(title, "Escape")

print("\n".join("FAIL: " + failure for failure in failures) or "every part is named and says what it should")
sys.exit(1 if failures else 0)
