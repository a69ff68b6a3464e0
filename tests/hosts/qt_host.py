#!/usr/bin/python3
"""A Qt 5 program (PyQt5) that opens edita from its own event loop, speaking gtk_host.py's
protocol on standard input and output: a window "Host window" with an area painted in the colour
of PALETTE[ticks // 25 % 4] by a 20 ms timer and a button "Host button"; "open async|modal|blocking
TITLE" and "quit" in; "area", "window", "button", "painted", "opened", "clicked", "result" and
"ticks" out. It shows itself on the platform Qt picks (QT_QPA_PLATFORM) and edita on BACKEND,
x11 unless named; on Wayland its "window" is empty (Qt 5 exports no xdg-foreign handle) and its
"area" and "button" are in its window. Usage: qt_host.py [BACKEND]"""
import sys

from PyQt5.QtCore import QSocketNotifier, QTimer
from PyQt5.QtGui import QColor, QPainter
from PyQt5.QtWidgets import QApplication, QPushButton, QVBoxLayout, QWidget

import edita

PALETTE = [(0.8, 0.2, 0.2), (0.2, 0.8, 0.2), (0.2, 0.2, 0.8), (0.8, 0.8, 0.2)]
BACKEND = sys.argv[1] if len(sys.argv) > 1 else "x11"


def say(what, value=""):
    print("%s\t%s" % (what, value), flush=True)


class Area(QWidget):
    def __init__(self, host):
        super().__init__()
        self.host = host
        self.shown = None
        self.setFixedSize(320, 160)

    def paintEvent(self, event):
        index = self.host.ticks // 25 % len(PALETTE)
        painter = QPainter(self)
        painter.fillRect(self.rect(), QColor.fromRgbF(*PALETTE[index]))
        painter.end()
        if self.shown is None:
            QTimer.singleShot(0, self.host.report)
        if index != self.shown:
            self.shown = index
            say("painted", index)


class Host:
    def __init__(self):
        self.ticks = 0
        self.pending = None
        self.window = QWidget()
        self.window.setWindowTitle("Host window")
        self.window.move(0, 0)
        layout = QVBoxLayout(self.window)
        self.area = Area(self)
        self.button = QPushButton("Host button")
        self.button.clicked.connect(lambda: say("clicked"))
        layout.addWidget(self.area)
        layout.addWidget(self.button)
        self.window.show()
        # The button has its window's keyboard: keys that reach the host (space) press it.
        self.button.setFocus()
        self.timer = QTimer()
        self.timer.timeout.connect(self.tick)
        self.timer.start(20)
        self.input = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Read)
        self.input.activated.connect(self.command)

    def tick(self):
        self.ticks += 1
        self.area.update()

    def report(self):
        say("window", self.parent())
        origin = self.button.mapToGlobal(self.button.rect().topLeft())
        say("button", "%d %d %d %d" % (origin.x(), origin.y(), self.button.width(), self.button.height()))
        origin = self.area.mapToGlobal(self.area.rect().topLeft())
        say("area", "%d %d %d %d" % (origin.x(), origin.y(), self.area.width(), self.area.height()))

    def parent(self):
        return int(self.window.winId()) if QApplication.platformName() == "xcb" else ""

    def command(self):
        words = sys.stdin.readline().rstrip("\n").split(maxsplit=2)
        if not words or words[0] == "quit":
            QApplication.quit()
        elif words[0] == "open":
            QTimer.singleShot(0, lambda: self.open(words[1], words[2]))

    def open(self, mode, title):
        before = self.ticks
        if mode == "blocking":
            self.answer(edita.edit_text(title=title, backend=BACKEND), before)
            return
        parent = (self.parent() or None) if mode == "modal" else None
        dialog = edita.edit_text_async(title=title, backend=BACKEND, parent=parent)
        say("opened")
        notifier = QSocketNotifier(dialog.fileno(), QSocketNotifier.Read)

        def ended():
            notifier.setEnabled(False)
            self.pending = None
            self.answer(dialog.result(), before)

        notifier.activated.connect(ended)
        self.pending = dialog, notifier

    def answer(self, result, before):
        say("result", "%s\t%s" % (result.text, result.ending.name))
        say("ticks", self.ticks - before)


app = QApplication(sys.argv)
host = Host()
sys.exit(app.exec_())
