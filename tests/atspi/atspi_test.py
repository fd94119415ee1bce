#!/usr/bin/python3
"""Pelmora as a screen reader reads it.

The real program runs on a private X display (Xvfb) with a private D-Bus session and the AT-SPI bus
that session starts, with Qt's accessibility switched on; the test reads the window's accessible
objects over that bus with pyatspi, as Orca does, and drives the window through it: it types into
fields, presses buttons and chooses menu items with AT-SPI actions.

  /usr/bin/python3 atspi_test.py PELMORA [unittest options]

Nothing here touches the user's display, session bus or settings, and every process the test starts
(the X server, the session bus and what that bus starts, the program) ends with it, also when the
test itself is killed. Waits poll a condition up to a deadline; none sleeps a fixed time.
"""
import ctypes
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import socketserver
import tempfile
import threading
import time
import unittest

PROGRAM = None
# Deadlines, generous for a loaded machine or a sanitized build; a pass takes a few seconds.
START_DEADLINE = 60.0
DEADLINE = 20.0

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


def _die_with_parent():
    # In the child before exec: killed when the test process ends, however it ends.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _read_line(fd, process, deadline, what):
    """The first line a starting process writes to `fd`, or fails once it exits or time is up."""
    data = b''
    end = time.monotonic() + deadline
    while not data.endswith(b'\n'):
        left = end - time.monotonic()
        if left <= 0:
            raise RuntimeError('%s did not start in time' % what)
        ready, _, _ = select.select([fd], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                break
            data += chunk
        elif process.poll() is not None:
            break
    return data.decode().strip()


class PrivateDesktop:
    """An X display, a D-Bus session and (started by that session on demand) the AT-SPI bus."""

    def __init__(self):
        # What the started processes start in turn and leave behind comes to this process, which
        # ends it (stop).
        _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)
        self.processes = []
        self.dir = tempfile.mkdtemp(prefix='pelmora-atspi-')
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS',
                                 'AT_SPI_BUS_ADDRESS', 'XAUTHORITY', 'SESSION_MANAGER')}
        runtime = os.path.join(self.dir, 'run')
        os.mkdir(runtime, 0o700)
        self.env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(self.dir, 'config'),
                        HOME=os.path.join(self.dir, 'home'))
        os.mkdir(self.env['HOME'])

    def start(self):
        self._start_x()
        self._start_session_bus()
        # This process reads the bus as a screen reader would: pyatspi finds it from these.
        for name in ('DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS',
                     'XAUTHORITY'):
            os.environ.pop(name, None)
        os.environ.update(DISPLAY=self.env['DISPLAY'],
                          DBUS_SESSION_BUS_ADDRESS=self.env['DBUS_SESSION_BUS_ADDRESS'],
                          XDG_RUNTIME_DIR=self.env['XDG_RUNTIME_DIR'])

    def _spawn(self, argv, fd, **options):
        process = subprocess.Popen(argv, env=self.env, pass_fds=(fd,), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=_die_with_parent, **options)
        self.processes.append(process)
        return process

    def _start_x(self):
        # A display number nobody holds; Xvfb writes it to the pipe once it accepts clients, and
        # exits at once when another server took the number first.
        first = 100 + os.getpid() % 800
        for n in list(range(first, 900)) + list(range(100, first)):
            if os.path.exists('/tmp/.X%d-lock' % n) or os.path.exists('/tmp/.X11-unix/X%d' % n):
                continue
            r, w = os.pipe()
            x = self._spawn(['Xvfb', ':%d' % n, '-displayfd', str(w), '-nolisten', 'tcp',
                             '-screen', '0', '1024x768x24'], w)
            os.close(w)
            try:
                line = _read_line(r, x, START_DEADLINE, 'Xvfb')
            finally:
                os.close(r)
            if line == str(n) and x.poll() is None:
                self.env['DISPLAY'] = ':%d' % n
                return
            x.wait()
            self.processes.remove(x)
        raise RuntimeError('no free X display number')

    def _start_session_bus(self):
        r, w = os.pipe()
        # A process group of its own: the AT-SPI bus launcher, the accessibility bus and the
        # registry it activates end with it.
        self.bus = self._spawn(['dbus-daemon', '--session', '--nofork', '--nopidfile',
                                '--print-address=%d' % w], w, start_new_session=True)
        os.close(w)
        try:
            address = _read_line(r, self.bus, START_DEADLINE, 'dbus-daemon')
        finally:
            os.close(r)
        if not address:
            raise RuntimeError('dbus-daemon gave no address')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address

    def run(self, argv, extra_env):
        env = dict(self.env, **extra_env)
        process = subprocess.Popen(argv, env=env, cwd=self.dir, stdin=subprocess.DEVNULL,
                                   preexec_fn=_die_with_parent)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                if process is getattr(self, 'bus', None):
                    # The bus and what it started: the launcher, the accessibility bus, the
                    # registry.
                    try:
                        os.killpg(process.pid, signal.SIGTERM)
                    except ProcessLookupError:
                        pass
                else:
                    process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        # Whatever they started and left: handed to this process, it ends here.
        end = time.monotonic() + 5
        while True:
            left = _children()
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGTERM if time.monotonic() < end else signal.SIGKILL)
                    os.waitpid(pid, os.WNOHANG)
                except (ProcessLookupError, ChildProcessError):
                    pass
            time.sleep(0.02)
        shutil.rmtree(self.dir, ignore_errors=True)


def _children():
    """The processes whose parent is this one, zombies included."""
    me, found = os.getpid(), []
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    fields = f.read().rsplit(')', 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == me:
                found.append(int(entry))
    return found


class Pop3Handler(socketserver.StreamRequestHandler):
    """A small POP3 server (RFC 1939, with UIDL and PIPELINING) of three messages for user taro,
    password pw; every command it is sent goes into the server's `commands`."""

    MESSAGES = [
        ('Taro <taro@example.jp>', 'Meeting', 'Mon, 1 Jan 2024 09:00:00 +0900'),
        ('news@shop.example', 'Sale', 'Tue, 2 Jan 2024 09:00:00 +0000'),
        ('Hanako <hanako@example.jp>', 'Lunch', 'Wed, 3 Jan 2024 09:00:00 +0000'),
    ]

    def send(self, *lines):
        self.wfile.write(b''.join(line.encode() + b'\r\n' for line in lines))

    def header(self, n):
        sender, subject, date = self.MESSAGES[n - 1]
        return ['From: ' + sender, 'Subject: ' + subject, 'Date: ' + date]

    def handle(self):
        try:
            self.converse()
        except ConnectionError:
            pass  # the program ends without QUIT

    def converse(self):
        count = len(self.MESSAGES)
        self.send('+OK ready')
        for raw in self.rfile:
            line = raw.decode().strip()
            self.server.commands.append(line)
            word, _, arg = line.partition(' ')
            word = word.upper()
            if word == 'CAPA':
                self.send('+OK', 'USER', 'UIDL', 'PIPELINING', '.')
            elif word == 'PASS':
                self.send('+OK' if arg == 'pw' else '-ERR wrong password')
            elif word in ('USER', 'RSET', 'NOOP', 'DELE'):
                self.send('+OK')
            elif word == 'STAT':
                self.send('+OK %d %d' % (count, 100 * count))
            elif word == 'LIST' and arg:
                self.send('+OK %s 100' % arg)
            elif word == 'LIST':
                self.send('+OK', *['%d 100' % n for n in range(1, count + 1)], '.')
            elif word == 'UIDL':
                self.send('+OK', *['%d id%d' % (n, n) for n in range(1, count + 1)], '.')
            elif word == 'TOP':
                self.send('+OK', *self.header(int(arg.split()[0])), '', '.')
            elif word == 'QUIT':
                self.send('+OK bye')
                return
            else:
                self.send('-ERR unknown command')


class Pop3Server(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(('127.0.0.1', 0), Pop3Handler)
        self.commands = []
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def port(self):
        return self.server_address[1]


class PelmoraOnTheBus(unittest.TestCase):
    """One program run: the tests follow one another in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = PrivateDesktop()
        try:
            cls.desktop.start()
            cls.server = Pop3Server()
            cls.port = cls.server.port
            settings = os.path.join(cls.desktop.env['XDG_CONFIG_HOME'], 'n.okavo')
            os.makedirs(settings)
            with open(os.path.join(settings, 'Pelmora.conf'), 'w') as f:
                f.write('hostname=string:"127.0.0.1"\nport=dword:%d\nuserid=string:"taro"\n'
                        'viewtype=dword:0\n' % cls.port)

            import gi
            gi.require_version('Atspi', '2.0')
            from gi.repository import GLib
            import pyatspi
            cls.pyatspi, cls.glib = pyatspi, GLib
            # Listening before the program starts: Qt learns at start-up which events are wanted.
            cls.names = []
            cls.listener = lambda event: cls.names.append(event)
            pyatspi.Registry.registerEventListener(cls.listener,
                                                   'object:property-change:accessible-name')
            cls.program = cls.desktop.run([PROGRAM], {'QT_LINUX_ACCESSIBILITY_ALWAYS_ON': '1',
                                                      'QT_QPA_PLATFORM': 'xcb'})
            cls.app = cls.wait_for(cls.find_app, 'the program on the AT-SPI bus', START_DEADLINE)
            cls.frame = cls.wait_for(
                lambda: cls.find(cls.app, 'frame', 'Pelmora', depth=1), 'the main window',
                START_DEADLINE)
            cls.wait_for(lambda: cls.find(cls.frame, 'status bar'), 'the status bar',
                         START_DEADLINE)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, '_a11y_bus', None):
            cls._a11y_bus.close_sync(None)
        if getattr(cls, 'listener', None):
            try:
                cls.pyatspi.Registry.deregisterEventListener(
                    cls.listener, 'object:property-change:accessible-name')
            except Exception:
                pass
        cls.desktop.stop()
        if getattr(cls, 'server', None):
            cls.server.shutdown()
            cls.server.server_close()

    # --- waiting and finding ---

    @classmethod
    def pump(cls):
        context = cls.glib.MainContext.default()
        while context.pending():
            context.iteration(False)

    @classmethod
    def wait_for(cls, condition, what, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while True:
            cls.pump()
            try:
                result = condition()
            except Exception:
                # An object that went away while it was read: read again.
                result = None
            if result:
                return result
            if time.monotonic() > end:
                raise AssertionError('waited %.0f s for %s' % (deadline, what))
            time.sleep(0.02)

    @classmethod
    def find_app(cls):
        desktop = cls.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == cls.program.pid:
                return app
        return None

    @classmethod
    def all(cls, node, role=None, name=None, depth=50):
        """Every object below `node` (fresh from the program, not from a cache) that matches."""
        found = []
        node.clear_cache()
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            child.clear_cache()
            if (role is None or child.getRoleName() == role) and \
                    (name is None or child.name == name):
                found.append(child)
            if depth > 1:
                found += cls.all(child, role, name, depth - 1)
        return found

    @classmethod
    def find(cls, node, role=None, name=None, depth=50):
        found = cls.all(node, role, name, depth)
        return found[0] if found else None

    def the(self, node, role, name, depth=50):
        found = self.all(node, role, name, depth)
        self.assertEqual(len(found), 1, 'one %s named %r' % (role, name))
        return found[0]

    @classmethod
    def text_of(cls, node):
        node.clear_cache()
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def status_label(self):
        labels = [l for l in self.all(self.find(self.frame, 'status bar'), 'label')
                  if l.description == '状態']
        self.assertEqual(len(labels), 1, 'one status label described as 状態')
        return labels[0]

    @classmethod
    def a11y_bus(cls):
        if not getattr(cls, '_a11y_bus', None):
            from gi.repository import Gio
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            address = session.call_sync(
                'org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                cls.glib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            cls._a11y_bus = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        return cls._a11y_bus

    def press(self, node):
        """Presses as a screen reader does, through the object's AT-SPI action, without waiting
        for the answer: a command that opens a modal dialog answers only when the dialog closes."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn('Press', names, node.name)
        from gi.repository import Gio
        self.a11y_bus().call(node.app.bus_name, node.path, 'org.a11y.atspi.Action', 'DoAction',
                             self.glib.Variant('(i)', (names.index('Press'),)), None,
                             Gio.DBusCallFlags.NO_AUTO_START, -1, None, None, None)

    def choose(self, *path):
        """Chooses a menu item by its path from the menu bar, as its AT-SPI action does."""
        node = self.find(self.frame, 'menu bar')
        for caption in path:
            # A menu item holds its popup menu, which holds the next items.
            node = self.the(node, 'menu item', caption, depth=1 if node.getRoleName() == 'menu bar'
                            else 2)
        self.press(node)

    # --- the tests ---

    def test_1_each_field_says_what_it_holds(self):
        # The login fields and their neighbours, above the message list.
        client = self.the(self.frame, 'text', 'サーバー名').parent
        fields = [(f.getRoleName(), f.name) for f in self.all(client, depth=1)
                  if f.getRoleName() in ('text', 'password text')]
        self.assertEqual(fields, [
            ('text', 'サーバー名'),
            ('text', 'ポート番号'),
            ('text', 'ユーザーID'),
            ('password text', 'パスワード'),
            ('text', '表示・削除するメールの番号'),
            ('text', '一括削除する範囲の最初のメールの番号'),
            ('text', '一括削除する範囲の最後のメールの番号'),
            ('text', '表示中のメールの差出人 (From)'),
            ('text', '表示中のメールの件名 (Subject)'),
            ('text', '表示中のメールのヘッダ'),
        ])
        # A label is read as the text it shows.
        self.assertEqual([l.name for l in self.all(client, 'label', depth=1)], [
            'メール受信サーバーにログイン', 'サーバー名', '（ポート番号）', 'ユーザーID', 'パスワード',
            'メールの表示と削除', '受信メール数', '0', '表示・削除指定', '一括削除指定', 'から', 'まで',
            'From:', 'Subject:'])
        count = self.the(client, 'label', '0')
        self.assertEqual(count.description, '受信メール数')
        for button in self.all(self.frame, 'push button'):
            self.assertTrue(button.name, 'a button without a name')

    def test_2_the_status_line_is_read_as_its_text_and_each_new_text_is_announced(self):
        status = self.status_label()
        # At start the line holds the converter's report.
        self.assertIn('nkf32', status.name)
        security = [l for l in self.all(self.find(self.frame, 'status bar'), 'label')
                    if l is not status]
        self.assertEqual([(l.name, l.description) for l in security], [('', '接続の保護')])

        # Host and user come from the settings; the password is typed, and the server refuses
        # it.
        password = self.the(self.frame, 'password text', 'パスワード')
        self.assertTrue(password.queryEditableText().setTextContents('secret'))
        login = self.the(self.frame, 'push button', 'ログイン(I)')
        self.wait_for(lambda: login.getState().contains(self.pyatspi.STATE_ENABLED),
                      'Login enabled')
        del self.names[:]
        self.press(login)

        failure = 'サーバーに接続できません('

        def announced():
            for event in self.names:
                source = event.source
                source.clear_cache()
                if source.description == '状態' and source.name.startswith(failure):
                    return source.name
            return None

        name = self.wait_for(announced, 'the status line\'s name change')
        self.assertEqual(self.status_label().name, name)

    def test_3_progress_bar_and_cancel_are_named(self):
        bar = self.the(self.frame, 'progress bar', '進行状況')
        self.assertEqual(bar.description, '実行中の処理の進行状況')
        cancel = self.the(self.frame, 'push button', 'キャンセル')
        self.assertIn('中止', cancel.description)

    def test_4_the_about_box_reads_as_it_shows(self):
        self.choose('ヘルプ(H)', 'バージョン情報(A)...')
        box = self.wait_for(lambda: self.find(self.app, 'dialog', 'About Pelmora', depth=1),
                            'the About box')
        self.assertEqual([(o.getRoleName(), o.name) for o in self.all(box)], [
            ('frame', 'バージョン情報'),
            ('image', 'Pelmora のアイコン'),
            ('label', 'Pelmora'),
            ('label', 'Version 1.7'),
            ('label', 'Copyright (C) 2026 The Pelmora developers. All rights reserved.'),
            ('push button', 'OK')])
        self.press(self.the(box, 'push button', 'OK'))
        self.wait_for(lambda: not self.find(self.app, 'dialog', 'About Pelmora', depth=1),
                      'the About box to close')

    def test_5_the_message_list_is_a_table_with_headers_rows_and_selection(self):
        password = self.the(self.frame, 'password text', 'パスワード')
        self.assertTrue(password.queryEditableText().setTextContents('pw'))
        self.press(self.the(self.frame, 'push button', 'ログイン(I)'))
        table = self.the(self.frame, 'table', 'メール一覧')
        self.wait_for(lambda: table.queryTable().nRows == 3, 'three rows in the list')
        cells = table.queryTable()
        self.assertEqual([cells.getColumnHeader(c).name for c in range(cells.nColumns)],
                         ['番号', '差出人', '件名', '日付', 'サイズ', '削除'])
        self.assertEqual([cells.getAccessibleAt(r, 2).name for r in range(cells.nRows)],
                         ['Meeting', 'Sale', 'Lunch'])
        self.assertEqual(self.the(self.frame, 'text', '絞り込み').name, '絞り込み')

        # One row selected becomes the message on show.
        number = self.the(self.frame, 'text', '表示・削除するメールの番号')
        self.assertTrue(cells.addRowSelection(1))
        self.wait_for(lambda: self.text_of(number) == '2', 'message 2 made current')
        self.wait_for(lambda: 'TOP 2 0' in self.server.commands[-2:], 'message 2 shown')

        # Three rows selected, then marked with the button: marks only, no QUIT.
        for row in (0, 2):
            self.assertTrue(table.queryTable().addRowSelection(row))
        self.wait_for(lambda: sorted(table.queryTable().getSelectedRows()) == [0, 1, 2],
                      'three rows selected')
        # Qt's bridge offers AT-SPI's Selection interface for item views from Qt 6.5 on; below
        # that, the Table interface's row selection above is the way to them.
        if 'Selection' in table.get_interfaces():
            self.assertEqual(table.querySelection().nSelectedChildren, 3 * cells.nColumns)
        else:
            version = tuple(int(n) for n in self.app.get_toolkit_version().split('.')[:2])
            self.assertLess(version, (6, 5))
        mark = self.the(self.frame, 'push button', '選択したメールを削除指定')
        self.wait_for(lambda: mark.getState().contains(self.pyatspi.STATE_ENABLED),
                      'the mark button enabled')
        self.press(mark)
        self.wait_for(lambda: [table.queryTable().getAccessibleAt(r, 5).name
                               for r in range(3)] == ['削除'] * 3, 'three rows marked')
        session = self.server.commands[self.server.commands.index('PASS pw'):]
        self.assertEqual([c for c in session if c.startswith('DELE')],
                         ['DELE 1', 'DELE 2', 'DELE 3'])
        self.assertNotIn('QUIT', session)

    def test_6_help_reads_as_it_shows_and_goes_with_the_window(self):
        self.press(self.the(self.frame, 'push button', 'ヘルプ(H)'))
        viewer = self.wait_for(lambda: self.find(self.app, 'frame', 'Pelmora ヘルプ', depth=1),
                               'the help viewer')
        body = self.wait_for(lambda: self.find(viewer, name='ヘルプの本文'), 'the help text')
        self.assertIn('削除実行', self.text_of(body))

        # The help viewer is open; File, Exit ends the program all the same.
        self.choose('ファイル(F)', '終了(X)')
        end = time.monotonic() + DEADLINE
        while self.program.poll() is None and time.monotonic() < end:
            self.pump()
            time.sleep(0.02)
        self.assertEqual(self.program.poll(), 0, 'the program ended with its window')


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    # pyatspi's own deprecation notes are not the program's.
    unittest.main(verbosity=2, warnings='ignore')
