"""rocksim --terminal in a real terminal (tmux, 80 x 25): the screens as a person sees them, a whole run
without animation to the summary page, quitting, and the terminal given back as it was."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import shell_harness as h

EXE = None
TITLE = "**** MERIDANE ROCKFALL SIMULATION PROGRAM   Version 2.2 ****"
SHADE = "\u2591"


class Tmux:
    """One tmux server of the test's own, with one 80 x 25 pane running a shell command."""

    def __init__(self, command, cwd):
        self.socket = f"rocksim-test-{os.getpid()}-{time.monotonic_ns()}"
        self.cwd = cwd
        self.run("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "main", "-c", cwd,
                 "env", "COLORTERM=truecolor", "sh", "-c", command)
        self.run("set-option", "-g", "remain-on-exit", "on")

    def run(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True, capture_output=True,
                              text=True, timeout=20).stdout

    def keys(self, *keys):
        self.run("send-keys", "-t", "main", *keys)

    def rows(self):
        out = self.run("capture-pane", "-p", "-t", "main")
        rows = out.split("\n")[:25]
        return [r.ljust(80) for r in rows] + [" " * 80] * (25 - len(rows))

    def at(self, r, c, n):
        return self.rows()[r - 1][c - 1:c - 1 + n]

    def show(self, fmt):
        return self.run("display-message", "-p", "-t", "main", fmt).strip()

    def wait_for_change(self, before, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.rows() != before:
                return
            time.sleep(0.05)
        raise AssertionError("the pane did not change:\n" + "\n".join(before))

    def wait_for(self, text, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            rows = self.rows()
            if any(text in r for r in rows):
                return rows
            time.sleep(0.05)
        raise AssertionError(f"{text!r} never shown; the pane:\n" + "\n".join(self.rows()))

    def close(self):
        path = self.show("#{socket_path}")
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, timeout=20)
        if path and os.path.exists(path):
            os.remove(path)


class TerminalFrontEnd(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="rocksim-tmux-")
        with open(os.path.join(self.work, "SLOPE.DAT"), "wb") as f:
            f.write(h.slope_file(h.straight_cells(3), analysis_x=30))
        # The pane's shell: a line before, the program, then its status and the terminal's settings.
        cmd = (f"stty sane; echo BEFORE-ROCKSIM; '{EXE}' --terminal; echo EXIT=$? > status; "
               "stty -a > stty.txt; echo AFTER-ROCKSIM; sleep 600")
        self.tmux = Tmux(cmd, self.work)

    def tearDown(self):
        self.tmux.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def ended(self, timeout=60):
        path = os.path.join(self.work, "stty.txt")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                time.sleep(0.1)
                with open(os.path.join(self.work, "status")) as f:
                    return f.read().strip()
            time.sleep(0.05)
        raise AssertionError("the program did not end; the pane:\n" + "\n".join(self.tmux.rows()))

    def assert_terminal_restored(self):
        t = self.tmux
        rows = t.wait_for("AFTER-ROCKSIM")
        # the normal screen is back with what was on it before
        self.assertTrue(any("BEFORE-ROCKSIM" in r for r in rows), "\n".join(rows))
        self.assertEqual(t.show("#{alternate_on}"), "0")
        self.assertEqual(t.show("#{cursor_flag}"), "1")
        with open(os.path.join(self.work, "stty.txt")) as f:
            settings = f.read().split()
        for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
            self.assertIn(flag, settings)
            self.assertNotIn("-" + flag, settings)

    def test_whole_run_without_animation_and_quit(self):
        t = self.tmux
        rows = t.wait_for("MERIDANE")
        self.assertEqual(t.show("#{alternate_on}"), "1")
        self.assertEqual(t.show("#{cursor_flag}"), "0")
        self.assertEqual(rows[1][9:9 + len(TITLE)], TITLE)
        self.assertEqual(rows[12][25:53], "THIS PROGRAM HAS BEEN TESTED")
        self.assertEqual(rows[21][17:60], "THAT MAY OCCUR FROM ANY USE OF THIS PROGRAM")

        rows = t.wait_for("Best Describes Your Computer", timeout=60)
        self.assertEqual(rows[1][9:70], SHADE * 61)
        self.assertEqual(rows[20][9] + rows[20][69], SHADE * 2)
        self.assertEqual(rows[14][21:39], "2.  CGA - 4 Colors")
        self.assertEqual(rows[16][21:45], "3.  EGA/VGA - 16+ Colors")
        t.keys("3")
        t.wait_for("PRESS NUMBER OF YOUR SELECTION")
        self.assertEqual(t.at(11, 20, 40), "2.  Run Rock Simulator WITHOUT Animation")
        t.keys("2")
        t.wait_for("Filename =")
        t.keys("slope.dat", "Enter")
        t.wait_for("DO YOU WISH TO CHANGE ANY OF THESE VALUES")
        t.keys("n")
        t.wait_for("DIAMETER")
        t.keys("2", "Enter")
        rows = t.wait_for("RESUMES")
        self.assertTrue(rows[1].startswith(" SLOPE.DAT"))
        t.keys("Space")
        # the run screen: the picture drawn in block and braille characters, its texts readable
        rows = t.wait_for("PRESS SPACE BAR TO CONTINUE", timeout=60)
        self.assertIn("SLOPE.DAT", rows[0])
        picture = "".join(rows[5:24])
        self.assertTrue(any(0x2800 <= ord(ch) <= 0x28FF or 0x2580 <= ord(ch) <= 0x259F for ch in picture))
        t.keys("Space")
        rows = t.wait_for("ANALYSIS POINT X =")
        self.assertIn("SLOPE.DAT", rows[1])
        self.assertTrue(any("MAXIMUM VELOCITY =" in r for r in rows))
        # through the result pages to the results menu, back to the main menu and out
        for _ in range(20):
            before = t.rows()
            if any("RETURN TO MENU" in r for r in before):
                break
            t.keys("Space")
            t.wait_for_change(before)
        t.wait_for("RETURN TO MENU")
        t.keys("3")
        t.wait_for("PRESS NUMBER OF YOUR SELECTION")
        t.keys("4")
        self.assertEqual(self.ended(), "EXIT=0")
        self.assert_terminal_restored()

    def test_run_time_error_ends_the_program_with_its_message_on_the_restored_terminal(self):
        # DISSAT.DAT cannot be written where a folder of that name stands: error 75 with no screen to catch it
        os.mkdir(os.path.join(self.work, "DISSAT.DAT"))
        t = self.tmux
        t.wait_for("Best Describes Your Computer", timeout=60)
        t.keys("3")
        self.assertEqual(self.ended(), "EXIT=1")
        self.assert_terminal_restored()
        rows = t.rows()
        self.assertTrue(any("Path/File access error" in r for r in rows), "\n".join(rows))

    def test_ctrl_c_ends_the_program_and_restores_the_terminal(self):
        t = self.tmux
        t.wait_for("MERIDANE")
        t.keys("C-c")
        self.assertEqual(self.ended(), "EXIT=130")
        self.assert_terminal_restored()

    def program(self):
        """The pids of the program: the children of the pane's shell."""
        pid = self.tmux.show("#{pane_pid}")
        children = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if fields[1] == pid:
                    children.append(int(entry))
        self.assertTrue(children, "no program under the pane's shell")
        return children

    def test_terminate_signal_restores_the_terminal(self):
        t = self.tmux
        t.wait_for("Best Describes Your Computer", timeout=60)
        children = self.program()
        for p in children:
            os.kill(p, 15)
        self.assertEqual(self.ended(), "EXIT=143")
        self.assert_terminal_restored()

    def test_f12_saves_the_screen_as_png_and_the_program_never_sees_it_nor_loads_sdl(self):
        t = self.tmux
        t.wait_for("Best Describes Your Computer", timeout=60)
        # the terminal front end has not loaded the window's and sound's libraries
        for p in self.program():
            with open(f"/proc/{p}/maps") as f:
                maps = f.read()
            self.assertNotIn("libSDL2", maps)
            self.assertIn("libc.so", maps)
        for n in (1, 2):
            t.keys("F12")
            path = os.path.join(self.work, f"rocksim-{n:04d}.png")
            end = time.monotonic() + 60
            while not (os.path.exists(path) and os.path.getsize(path) > 0) and time.monotonic() < end:
                time.sleep(0.05)
            with open(path, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (640, 400))
        # the monitor question took no key: a 3 still chooses EGA/VGA and goes on to the menu
        t.keys("3")
        t.wait_for("PRESS NUMBER OF YOUR SELECTION")
        t.keys("C-c")
        self.assertEqual(self.ended(), "EXIT=130")
        self.assertEqual(sorted(f for f in os.listdir(self.work) if f.endswith(".png")),
                         ["rocksim-0001.png", "rocksim-0002.png"])

    def test_without_a_reachable_display_the_program_runs_in_the_terminal(self):
        other = Tmux(f"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:64999 '{EXE}'; sleep 600", self.work)
        try:
            rows = other.wait_for("MERIDANE")
            self.assertEqual(rows[1][9:9 + len(TITLE)], TITLE)
            self.assertEqual(other.show("#{alternate_on}"), "1")
        finally:
            other.close()


if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv[1])
    del sys.argv[1:]
    h.EXE = EXE
    unittest.main(verbosity=2)
