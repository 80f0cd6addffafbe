"""The real program's accessibility tree read through AT-SPI, as a screen reader reads it.
   accessible_tree.py PID
Every part of the main window and of the dialogs met that shows and takes the focus or has a
role that informs is named; the changing parts say what EXPECTED says, and are told at most
about once a second while the simulator streams at line rate."""
import re
import subprocess
import sys
import time

import pyatspi as A
from gi.repository import GLib

pid = int(sys.argv[1])
MAIN = "Korvane 联机应用程序 - COM200"
INFORMATIVE = {A.ROLE_LABEL, A.ROLE_IMAGE, A.ROLE_ICON, A.ROLE_CHART, A.ROLE_SCROLL_BAR, A.ROLE_SLIDER,
               A.ROLE_PROGRESS_BAR, A.ROLE_SPIN_BUTTON, A.ROLE_TEXT, A.ROLE_ENTRY, A.ROLE_TREE, A.ROLE_TABLE,
               A.ROLE_TREE_TABLE, A.ROLE_LIST, A.ROLE_PAGE_TAB_LIST, A.ROLE_PAGE_TAB, A.ROLE_PUSH_BUTTON,
               A.ROLE_CHECK_BOX, A.ROLE_RADIO_BUTTON, A.ROLE_COMBO_BOX, A.ROLE_STATUS_BAR, A.ROLE_MENU_BAR,
               A.ROLE_TOOL_BAR, A.ROLE_TABLE_CELL, A.ROLE_LIST_ITEM}
# The main window's changing parts: what, role, name, description (patterns matched whole).
EXPECTED = [
    ("chart", A.ROLE_CHART, "图表",
     r"全部曲线；时间 \d\d:\d\d:\d\d 至 \d\d:\d\d:\d\d；.*通道 \d：充电中，\d\.\d{3} V，\d+ mA，\d+ mAh.*"),
    ("frames received", A.ROLE_LABEL, r"接收帧数 [1-9]\d*", ".*"),
    ("frames lost", A.ROLE_LABEL, r"丢失帧数 \d+", ".*"),
    ("port state", A.ROLE_FILLER, "端口状态", "端口状态：已打开，正在接收数据.*"),
    ("charging channel box", A.ROLE_FRAME, r"通道 \d", r"充电中，容量 \d+ mAh"),
    ("idle channel box", A.ROLE_FRAME, r"通道 \d", r"空闲，容量 \d+ mAh"),
    ("data box", A.ROLE_TREE, "数据窗口", ".*"),
    ("tool bar button", A.ROLE_PUSH_BUTTON, r"打开\(O\)", ".*"),
    ("tool bar page button", A.ROLE_CHECK_BOX, "电流", ".*"),
]
failures = []


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def unnamed(window, where):
    for node in walk(window):
        state = node.getState()
        if (state.contains(A.STATE_SHOWING) and not node.name.strip() and
                (state.contains(A.STATE_FOCUSABLE) or node.getRole() in INFORMATIVE)):
            failures.append(f"{where}: a {node.getRoleName()} in '{node.parent.name}' has no name")


def window(name, wait=10.0):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        for app in A.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                for top in app:
                    if top is not None and re.fullmatch(name, top.name) and top.getState().contains(A.STATE_SHOWING):
                        return top
        time.sleep(0.2)
    failures.append(f"no window '{name}'")
    return None


def keys(title, *names):
    ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "100", *names], check=True)


def unmet(main):
    nodes = [(n.getRole(), n.name, n.description) for n in walk(main)]
    return [what for what, role, name, description in EXPECTED
            if not any(r == role and re.fullmatch(name, n) and re.fullmatch(description, d) for r, n, d in nodes)]


def frames(main):
    return next((int(n.name.split()[-1]) for n in walk(main) if re.fullmatch(r"接收帧数 \d+", n.name)), -1)


main = window(MAIN)
if main is None:
    sys.exit(f"FAIL: {failures}")
deadline = time.monotonic() + 20
while unmet(main) and time.monotonic() < deadline:
    time.sleep(0.5)
failures += [f"the {what} does not say what it should" for what in unmet(main)]
unnamed(main, "main window")

# Three seconds at line rate: the counter grows, and no part is told of more than a change a second.
heard = {}


def listen(event):
    source = event.source
    key = (event.type, source.getRoleName(), source.getIndexInParent(), source.parent.name, source.parent.getIndexInParent())
    heard[key] = heard.get(key, 0) + 1


before = frames(main)
A.Registry.registerEventListener(listen, "object:property-change:accessible-name",
                                 "object:property-change:accessible-description")
loop = GLib.MainLoop()
GLib.timeout_add(3000, loop.quit)
loop.run()
A.Registry.deregisterEventListener(listen, "object:property-change:accessible-name",
                                   "object:property-change:accessible-description")
if frames(main) <= before:
    failures.append(f"the frame count did not grow from {before}")
failures += [f"{key} told {count} times in 3 s" for key, count in heard.items() if count > 4]
if not heard:
    failures.append("no change was told in 3 s")

# The options dialog, page by page, chosen with a click in its page list.
keys(MAIN, "F8")
options = window("选项")
if options is not None:
    pages = next(n for n in walk(options) if n.getRole() == A.ROLE_LIST)
    for i in range(pages.childCount):
        x, y, width, height = pages.getChildAtIndex(i).queryComponent().getExtents(A.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)
        time.sleep(0.3)
        unnamed(options, f"options page {pages.getChildAtIndex(i).name}")
    keys("选项", "Escape")

# The port dialog, after the question whether to replace the open connection.
keys(MAIN, "ctrl+o")
question = window("Korvane 联机应用程序")
if question is not None:
    unnamed(question, "replace question")
    next(n for n in walk(question) if n.getRole() == A.ROLE_PUSH_BUTTON and n.name.startswith("确定")).queryAction().doAction(0)
    port = window("打开")
    if port is not None:
        unnamed(port, "port dialog")
        keys("打开", "Escape")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(EXPECTED) - len([f for f in failures if 'does not say' in f])} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
