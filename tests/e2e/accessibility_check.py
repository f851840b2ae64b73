#!/usr/bin/env python3
"""The client as a screen reader meets it: the real tarnwick against the demo store, under an X
server and a D-Bus session of this check's own, read over AT-SPI (the bus Orca listens on).

It finds the client, checks the product page's controls (their roles and names, the price as a
value), presses "微信支付" through the accessible action, answers the payment box through its
button's action, reads a progress bar's value on the download page and starts the download the
same way; the client ends by itself after its last box, as for a person.

usage: accessibility_check.py --tarnwick PATH --demo-store PATH --scenario FILE --out DIR
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

DEADLINE_SECONDS = 90


class Failure(Exception):
    pass


def wait_for(what, probe, seconds=DEADLINE_SECONDS, every=0.2):
    """probe() until it returns something true; fails with `what` after the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(every)


def start_xvfb(log_path):
    read_end, write_end = os.pipe()
    log = open(log_path, "w")
    # -noreset: the AT-SPI bus launcher connects to the display for a moment to leave the bus's
    # address there; when it leaves as the last client, a server that resets drops the clients
    # connecting at that moment (the client among them).
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            byte = pipe.read(1)
            if not byte:
                raise Failure("Xvfb ended before it told its display")
            number += byte
    return xvfb, ":" + number.decode().strip()


def start_session_bus(environment):
    # A session bus of the check's own: the AT-SPI bus launcher is started on it by activation.
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, env=environment, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Failure("dbus-daemon gave no address")
    return bus, address


def start_store(demo_store, scenario, state):
    store = subprocess.Popen([demo_store, "--scenario", scenario, "--state", state, "--port", "0",
                              "--auto-pay", "1"], stdout=subprocess.PIPE, text=True)
    url = store.stdout.readline().split()
    ca = store.stdout.readline().split()
    if len(url) != 2 or url[0] != "listening" or len(ca) != 2 or ca[0] != "ca":
        raise Failure("the demo store did not start: %r %r" % (url, ca))
    return store, url[1], ca[1]


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)


def small_scenario(sample_path, out_path):
    """The sample store with files small enough for a check, one throttled so its bar moves."""
    with open(sample_path, encoding="utf-8") as f:
        scenario = json.load(f)
    scenario["files"] = [
        {"name": "游戏本体", "file": "game.bin", "size": 1500000, "fault": {"throttle": 1000000}},
        {"name": "安装教程", "file": "readme.txt", "content": "1. 解压\n2. 安装\n"},
    ]
    scenario["orders"] = []
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(scenario, f, ensure_ascii=False)
    default = next((i for i in scenario["product"]["items"] if i.get("default")),
                   scenario["product"]["items"][0])
    return "%.2f" % default["price"]


class Reader:
    """What a screen reader does with the client's accessible tree."""

    def __init__(self, pyatspi):
        self.at = pyatspi

    def client(self):
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tarnwick":
                return app
        return None

    def walk(self, node, depth=0):
        if node is None or depth > 30:
            return
        yield node
        try:
            count = node.childCount
        except Exception:  # a control that went while it was read
            return
        for i in range(count):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            yield from self.walk(child, depth + 1)

    def showing(self, node, role, name):
        try:
            return (node.getRole() == role and (name is None or node.name == name)
                    and node.getState().contains(self.at.STATE_SHOWING))
        except Exception:  # a control that went while it was read
            return False

    def find(self, app, role, name=None):
        """The first control shown with this role (and name), read afresh."""
        app.clearCache()
        return next((n for n in self.walk(app) if self.showing(n, role, name)), None)

    def find_all(self, app, role):
        app.clearCache()
        return [n for n in self.walk(app) if self.showing(n, role, None)]

    def actions(self, node):
        try:
            action = node.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure("%s has no press action: %r" % (node.name, names))
        action.doAction(names.index("Press"))

    def text(self, node):
        return node.queryText().getText(0, -1)

    def focused(self, app, role=None):
        """The control shown with the focus (of this role), read afresh."""
        app.clearCache()
        for node in self.walk(app):
            try:
                states = node.getState()
                if (states.contains(self.at.STATE_FOCUSED) and states.contains(self.at.STATE_SHOWING)
                        and (role is None or node.getRole() == role)):
                    return node
            except Exception:
                pass
        return None

    def describe(self, app):
        lines = []
        for node in self.walk(app):
            try:
                lines.append("%s %r" % (node.getRoleName(), node.name))
            except Exception:
                pass
        return "\n".join(lines)


class Events:
    """What a screen reader hears: the events the client sends, gathered as they arrive."""

    KINDS = ("focus:", "object:state-changed:focused", "object:state-changed:selected",
             "object:state-changed:expanded", "object:state-changed:busy",
             "object:text-changed", "object:property-change:accessible-name",
             "object:property-change:accessible-value", "object:children-changed")

    def __init__(self, pyatspi):
        from gi.repository import GLib  # noqa: E402  (comes with the AT-SPI bindings)
        self.context = GLib.MainContext.default()
        self.heard = []
        self.at = pyatspi
        pyatspi.Registry.registerEventListener(self.on_event, *self.KINDS)

    def on_event(self, event):
        try:
            source = event.source
            self.heard.append((event.type, source.getRoleName(), source.name, event.detail1,
                               str(event.any_data) if event.any_data is not None else "", source))
        except Exception:  # a control that went while it was told
            pass

    def pump(self):
        while self.context.iteration(False):
            pass

    def since(self, mark):
        return self.heard[mark:]

    def find(self, mark, kind, role=None, name=None, detail=None, data=None):
        for heard in self.since(mark):
            if not heard[0].startswith(kind):
                continue
            if role is not None and heard[1] != role:
                continue
            if name is not None and heard[2] != name:
                continue
            if detail is not None and heard[3] != detail:
                continue
            if data is not None and data not in heard[4]:
                continue
            return heard
        return None


def key(display, name):
    """A real key press, given to the X server as the keyboard would."""
    subprocess.run(["xdotool", "key", name], env=dict(os.environ, DISPLAY=display), check=True)


def say(what, node=None, reader=None):
    """The transcript: what a reader would speak at this step."""
    if node is None:
        print("  reader: %s" % what)
        return
    print("  reader: %s -> %s %r%s" % (what, node.getRoleName(), node.name,
                                       (" = %r" % reader.text(node)) if reader else ""))


def check(args, reader, app, price, display):
    at = reader.at
    events = reader.events

    def heard(what, kind, **match):
        mark = match.pop("since")
        return wait_for(what, lambda: (events.pump(), events.find(mark, kind, **match))[1],
                        every=0.05)

    wxpay = wait_for("the product page's 微信支付",
                     lambda: reader.find(app, at.ROLE_PUSH_BUTTON, "微信支付"))
    expected = [(at.ROLE_PUSH_BUTTON, "支付宝"), (at.ROLE_PUSH_BUTTON, "最小化"),
                (at.ROLE_PUSH_BUTTON, "关闭"), (at.ROLE_COMBO_BOX, "购买版本"),
                (at.ROLE_LABEL, "价格"), (at.ROLE_LABEL, "产品")]
    for role, name in expected:
        if reader.find(app, role, name) is None:
            raise Failure("no %s named %s on the product page:\n%s"
                          % (role, name, reader.describe(app)))
    # The window is called by the caption it shows; the logo is a picture without an action.
    frame = wait_for("the main window", lambda: reader.find(app, at.ROLE_FRAME, None))
    if frame.name != "Tarnwick 游戏下载器":
        raise Failure("the main window is called %r" % frame.name)
    logo = reader.find(app, at.ROLE_IMAGE, "程序标志")
    if logo is None or reader.actions(logo):
        raise Failure("the logo is not a picture without action")
    states = wxpay.getState()
    if not states.contains(at.STATE_FOCUSABLE) or not states.contains(at.STATE_ENABLED):
        raise Failure("微信支付 is not a focusable, enabled button")
    extents = wxpay.queryComponent().getExtents(at.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        raise Failure("微信支付 has no bounds: %r" % (extents,))
    price_label = reader.find(app, at.ROLE_LABEL, "价格")
    wait_for("the price " + price, lambda: reader.text(price_label) == price)
    version = reader.find(app, at.ROLE_COMBO_BOX, "购买版本")
    if not reader.text(version):
        raise Failure("the version combo holds no version")
    print("product page read: price %s, version %s" % (price, reader.text(version)))

    # Arriving on the product page put the focus on its first control.
    focused = wait_for("the focus on the product page",
                       lambda: reader.focused(app, at.ROLE_COMBO_BOX))
    if focused.name != "购买版本":
        raise Failure("the product page focused %r" % focused.name)
    say("arrived at the product page", focused, reader)

    # The service menu: a menu whose first item takes the focus; the arrow keys walk it and
    # Escape closes it, the focus told again where it was.
    service = reader.find(app, at.ROLE_PUSH_BUTTON, "在线客服")
    mark = len(events.heard)
    service.queryAction().doAction(0)
    item = heard("the focus on the menu's first item", "focus:", role="menu item", since=mark)
    # A popup is no child of the application (Qt leaves popups out): a reader meets it through
    # the focus, and goes up from there.
    menu = item[5].parent
    if menu.getRole() != at.ROLE_POPUP_MENU or menu.name != "在线客服":
        raise Failure("the menu item sits in a %s %r" % (menu.getRoleName(), menu.name))
    say("opened the service menu (%d items): %r" % (menu.childCount, item[2]))
    mark = len(events.heard)
    key(display, "Down")
    item = heard("the focus on the next item", "focus:", role="menu item", name="远程协助",
                 since=mark)
    say("Down: %r" % item[2])
    mark = len(events.heard)
    key(display, "Escape")
    heard("the focus told again on the combo", "focus:", role="combo box", name="购买版本",
          since=mark)
    say("Escape: back on the version combo")

    # The drop-down: opened by its action, walked and picked with real keys.
    mark = len(events.heard)
    version.queryAction().doAction(0)
    # Opening is told by the focus moving into the list (Qt's bridge forwards no expanded state
    # change); the combo reads expanded meanwhile.
    first = heard("the focus on the chosen entry", "focus:", role="list item", since=mark)
    if not version.getState().contains(at.STATE_EXPANDED):
        raise Failure("the open combo does not read expanded")
    say("opened the version list: %r" % first[2])
    drop = first[5].parent
    if drop.getRole() != at.ROLE_LIST or drop.name != "购买版本":
        raise Failure("the entry sits in a %s %r" % (drop.getRoleName(), drop.name))
    if drop.parent.name != "购买版本":
        raise Failure("the drop-down's window is called %r" % drop.parent.name)
    rows = [drop.getChildAtIndex(i) for i in range(drop.childCount)]
    names = [r.name for r in rows]
    if names != ["标准版", "豪华版（含全部资料片）", "典藏版（含原声音乐）"]:
        raise Failure("the drop-down lists %r" % names)
    for row in rows:
        box = row.queryComponent().getExtents(at.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise Failure("the entry %r has no bounds" % row.name)
    mark = len(events.heard)
    key(display, "Down")
    moved = heard("the focus on the next entry", "focus:", role="list item",
                  name="典藏版（含原声音乐）", since=mark)
    heard("the next entry selected", "object:state-changed:selected",
          name="典藏版（含原声音乐）", detail=1, since=mark)
    say("Down: %r, selected" % moved[2])
    mark = len(events.heard)
    key(display, "Return")
    heard("the focus back on the combo", "focus:", role="combo box", name="购买版本", since=mark)
    if version.getState().contains(at.STATE_EXPANDED):
        raise Failure("the closed combo still reads expanded")
    heard("the new price as text", "object:text-changed:insert", name="价格", data="68.00",
          since=mark)
    say("Enter: back on the combo, %r; the price says 68.00" % reader.text(version))

    # "查看详情" tells the chosen plugin.
    detail = reader.find(app, at.ROLE_PUSH_BUTTON, "查看详情")
    if detail is None or detail.description != "不需要修改器":
        raise Failure("查看详情 describes %r" % (detail.description if detail else None))

    mark = len(events.heard)
    reader.press(wxpay)
    status = heard("the focus on the payment state", "focus:", role="label", since=mark)
    say("arrived at the payment page: %r" % status[2])
    details = wait_for("the order's details as text",
                       lambda: next((n for n in reader.find_all(app, at.ROLE_LABEL)
                                     if n.name.startswith("订单详情：")), None))
    say("the order", details)
    heard("the amount said", "object:property-change:accessible-name", role="label",
          data="应付：68.00元", since=mark)
    say("the payment state changed: 应付：68.00元")
    wait_for("the QR code picture", lambda: reader.find(app, at.ROLE_IMAGE, "支付二维码"))
    print("payment page read: the QR code picture is there")

    # The store pays the order by itself; the client then shows its box and the download page.
    box_ok = wait_for("the payment box's 确定", lambda: reader.find(app, at.ROLE_PUSH_BUTTON, "确定"))
    mark = len(events.heard)
    reader.press(box_ok)
    arrived = heard("the focus on the download page", "focus:", since=mark)
    say("arrived at the download page: %s %r" % (arrived[1], arrived[2]))
    bars = wait_for("the download page's progress bars",
                    lambda: reader.find_all(app, at.ROLE_PROGRESS_BAR))
    value = bars[0].queryValue()
    if not (value.minimumValue <= value.currentValue <= value.maximumValue):
        raise Failure("a bar reads %r outside %r..%r"
                      % (value.currentValue, value.minimumValue, value.maximumValue))
    bar_names = sorted(b.name for b in bars)
    if bar_names != ["game.bin 下载进度", "readme.txt 下载进度"]:
        raise Failure("the bars are named %r" % bar_names)
    row_names = sorted(n.name for n in reader.find_all(app, at.ROLE_LIST_ITEM))
    if row_names != ["game.bin，就绪", "readme.txt，就绪"]:
        raise Failure("the rows are named %r" % row_names)
    heads = [n.name for n in reader.find_all(app, at.ROLE_TABLE_COLUMN_HEADER)]
    if heads != ["文件名", "说明", "进度", "操作"]:
        raise Failure("the column heads read %r:\n%s" % (heads, reader.describe(app)))
    print("download page read: rows %r, bars %r" % (row_names, bar_names))

    def enabled_start():
        button = reader.find(app, at.ROLE_PUSH_BUTTON, "开始下载")
        return button if button and button.getState().contains(at.STATE_ENABLED) else None
    start = wait_for("开始下载 enabled", enabled_start)
    mark = len(events.heard)
    reader.press(start)
    wait_for("a bar that moved",
             lambda: any(b.queryValue().currentValue > 0
                         for b in reader.find_all(app, at.ROLE_PROGRESS_BAR)), every=0.1)
    moving = heard("a bar's value told with its file", "object:property-change:accessible-value",
                   name="game.bin 下载进度", since=mark)
    say("the bar moves: %r" % moving[2])
    # The last box ends the run; its 确定 is pressed as a screen reader user would.
    done = wait_for("the last box's 确定",
                    lambda: reader.find(app, at.ROLE_PUSH_BUTTON, "确定"))
    reader.press(done)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarnwick", required=True)
    parser.add_argument("--demo-store", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.out, ignore_errors=True)
    home = os.path.join(args.out, "home")
    os.makedirs(os.path.join(home, "Downloads"))
    price = small_scenario(args.scenario, os.path.join(args.out, "scenario.json"))

    processes = []
    try:
        xvfb, display = start_xvfb(os.path.join(args.out, "xvfb.txt"))
        processes.append(xvfb)
        print("X display %s" % display)
        environment = dict(os.environ, DISPLAY=display, HOME=home,
                           XDG_RUNTIME_DIR=os.path.join(args.out, "run"))
        os.makedirs(environment["XDG_RUNTIME_DIR"], mode=0o700)
        bus, address = start_session_bus(environment)
        processes.append(bus)
        environment["DBUS_SESSION_BUS_ADDRESS"] = address
        store, url, ca = start_store(args.demo_store, os.path.join(args.out, "scenario.json"),
                                     os.path.join(args.out, "store"))
        processes.append(store)

        client_env = dict(environment, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                          TARNWICK_STORE_URL=url, TARNWICK_STORE_CA=ca)
        log = open(os.path.join(args.out, "tarnwick.txt"), "w")
        client = subprocess.Popen([args.tarnwick], env=client_env, stdout=log,
                                  stderr=subprocess.STDOUT)
        processes.append(client)

        # The reader joins the same buses before it loads the AT-SPI library.
        os.environ.update(DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address,
                          XDG_RUNTIME_DIR=environment["XDG_RUNTIME_DIR"])
        import pyatspi  # noqa: E402  (reads the environment when it loads)
        reader = Reader(pyatspi)
        reader.events = Events(pyatspi)
        def client_on_bus():
            if client.poll() is not None:
                raise Failure("the client ended with %d before it was found" % client.returncode)
            return reader.client()
        app = wait_for("the client on the AT-SPI bus", client_on_bus, every=0.5)
        print("found the client: %s" % app.name)
        check(args, reader, app, price, display)
        try:
            code = client.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the client did not end after its last box")
        log.flush()
        output = open(os.path.join(args.out, "tarnwick.txt"), errors="replace").read()
        if "Sanitizer" in output or "runtime error" in output:
            raise Failure("the client reported a fault:\n" + output)
        if code != 0:
            raise Failure("the client ended with %d:\n%s" % (code, output))
        print("the client ended by itself with 0")
        return 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        for name in ("xvfb.txt",):
            path = os.path.join(args.out, name)
            if os.path.exists(path):
                print("--- %s ---\n%s" % (name, open(path, errors="replace").read()[-2000:]))
        path = os.path.join(args.out, "tarnwick.txt")
        if os.path.exists(path):
            print("--- the client's output ---")
            print(open(path, errors="replace").read()[-4000:])
        return 1
    finally:
        for process in reversed(processes):
            stop(process)


if __name__ == "__main__":
    sys.exit(main())
