"""The Python module edita over libedita.so.1: results, endings and errors, headless, with the
input of scripts; and the library found from an installed tree's layout."""

import asyncio
import concurrent.futures
import os
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

import edita


class EditTextTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="edita_python_")
        self.addCleanup(shutil.rmtree, self.folder)
        self.scripts = 0

    def script(self, text):
        self.scripts += 1
        path = os.path.join(self.folder, "input%d.script" % self.scripts)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_result_and_ending(self):
        cases = [
            ("click sbtq\ntype a b\nclick sbtEnter\n", "Observação: €5 ", "Observação: €5 Qa b", edita.Ending.ENTERED),
            ("key Return\n", "Observação", "Observação", edita.Ending.ENTERED),
            ("click sbtSair\n", "Observação", "Observação", edita.Ending.LEFT),
            ("type xy\nkey Escape\n", "Observação", "Observação", edita.Ending.LEFT),
            ("key Return\n", "", "", edita.Ending.ENTERED),
            ("close\n", "", "", edita.Ending.CLOSED),
            ("type xy\n", "abc", "", edita.Ending.CLOSED),
        ]
        for script, existing, text, ending in cases:
            with self.subTest(script=script, existing=existing):
                result = edita.edit_text(title="Título", text=existing, script=self.script(script))
                self.assertEqual(result, edita.Result(text, ending))
                self.assertIs(result.ending, ending)

    def test_async_result_by_future_await_and_descriptor(self):
        # The three ways a program takes the result of the call that does not block.
        def by_future(dialog):
            return dialog.result()

        def by_await(dialog):
            async def wait():
                return await dialog
            return asyncio.run(wait())

        def by_descriptor(dialog):
            self.assertEqual(select.select([dialog.fileno()], [], [])[0], [dialog.fileno()])
            return dialog.result(timeout=0)

        script = self.script("type ab\nkey Return\n")
        for take in (by_future, by_await, by_descriptor):
            with self.subTest(take=take.__name__):
                dialog = edita.edit_text_async(title="Título", text="Observação ", script=script)
                self.assertIsInstance(dialog, concurrent.futures.Future)
                self.assertEqual(take(dialog), edita.Result("Observação Ab", edita.Ending.ENTERED))
                # Ended, cancelling changes nothing, and the process takes calls again.
                self.assertFalse(dialog.cancel())
                self.assertEqual(dialog.result().ending, edita.Ending.ENTERED)
        self.assertEqual(edita.edit_text(text="x", script=self.script("key Return\n")).text, "x")

    def test_async_failures(self):
        # Wrong arguments raise at once; a failure on the dialog's thread is the future's.
        with self.assertRaises(edita.Error) as caught:
            edita.edit_text_async(text="\u20ac\u0100")
        self.assertEqual(caught.exception.status, edita.Status.ENCODING)
        with self.assertRaises(ValueError):
            edita.edit_text_async(text="a\0b")
        path = self.script("jump 3\n")
        dialog = edita.edit_text_async(script=path)
        error = dialog.exception()
        self.assertIsInstance(error, edita.Error)
        self.assertEqual(error.status, edita.Status.SCRIPT)
        self.assertTrue(str(error).startswith(path + ":1: "), str(error))

    def test_idle_timeout(self):
        cases = [
            ("type xy\nwait 2000\n", 1.5, edita.Result("abc", edita.Ending.TIMED_OUT)),
            ("wait 1400\ntype xy\nwait 1400\nkey Return\n", 1.5, edita.Result("abcXy", edita.Ending.ENTERED)),
            ("wait 90000\nkey Escape\n", None, edita.Result("abc", edita.Ending.LEFT)),
        ]
        for script, timeout, result in cases:
            with self.subTest(script=script, timeout=timeout):
                self.assertEqual(edita.edit_text(text="abc", script=self.script(script), timeout=timeout), result)
        with self.assertRaises(edita.Error) as caught:
            edita.edit_text(text="abc", backend="headless", timeout=-1)
        self.assertEqual(caught.exception.status, edita.Status.ARGUMENT)
        with self.assertRaises(TypeError):
            edita.edit_text(timeout="5")

    def test_speech(self):
        # Announcements synthesised into memory and listed in the record, in place of the audio
        # output; the record is read by the speech module as it loads, at the first call with
        # speech on.
        said = os.path.join(self.folder, "said")
        os.environ["EDITA_SPEECH_RECORD"] = said
        self.addCleanup(os.environ.pop, "EDITA_SPEECH_RECORD")
        script = self.script("click sbtq\nkey Return\n")
        self.assertEqual(edita.edit_text(text="abc ", script=script, speech=False).text, "abc Q")
        self.assertFalse(os.path.exists(said))
        self.assertEqual(edita.edit_text(text="abc ", script=script, speech="en-us").text, "abc Q")
        with open(said, encoding="utf-8") as f:
            lines = [line.rstrip("\n").split("\t") for line in f]
        self.assertEqual([(voice, text) for voice, text, _ in lines],
                         [("en-us", "Editor de texto. abc"),
                          ("en-us", "Toque numa tecla para ouvi-la e levante o dedo para digitá-la."),
                          ("en-us", "Q maiúsculo"), ("en-us", "Q maiúsculo"), ("en-us", "Enter: abc Q")])
        self.assertTrue(all(int(samples) > 0 for _, _, samples in lines))
        with self.assertRaises(edita.Error) as caught:
            edita.edit_text(backend="headless", speech="pt br")
        self.assertEqual(caught.exception.status, edita.Status.ARGUMENT)
        self.assertIn("the option speech is 'pt br'", str(caught.exception))
        with self.assertRaises(TypeError):
            edita.edit_text(speech=3)

    def test_speech_rate_volume_and_contrast_are_checked(self):
        script = self.script("key Return\n")
        self.assertEqual(edita.edit_text(text="a", script=script, speech_rate=300, speech_volume=50,
                                         high_contrast=True).text, "a")
        for kwargs, problem in [({"speech_rate": 20}, "speech_rate is 20: 80 to 450"),
                                ({"speech_volume": 0}, "speech_volume is 0: 1 to 200")]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(edita.Error) as caught:
                    edita.edit_text(script=script, **kwargs)
                self.assertEqual(caught.exception.status, edita.Status.ARGUMENT)
                self.assertIn(problem, str(caught.exception))
        for kwargs in ({"speech_rate": 1.5}, {"speech_volume": True}, {"high_contrast": 1}):
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(TypeError):
                    edita.edit_text(script=script, **kwargs)

    def test_headless_without_input_closes(self):
        self.assertEqual(edita.edit_text(text="abc", backend="headless"), edita.Result("", edita.Ending.CLOSED))

    def test_errors(self):
        cases = [
            (dict(text="Pedido ✓"), edita.Status.ENCODING, "U+2713"),
            (dict(title="\udc80"), edita.Status.ENCODING, "the title"),
            (dict(backend="vnc"), edita.Status.ARGUMENT, "names no backend: 'vnc'"),
            (dict(backend="x11", script=os.devnull), edita.Status.ARGUMENT, "drives the backend 'headless'"),
            (dict(script="/nonexistent/input"), edita.Status.SCRIPT, "cannot read the script '/nonexistent/input'"),
        ]
        for arguments, status, message in cases:
            with self.subTest(**arguments):
                with self.assertRaises(edita.Error) as caught:
                    edita.edit_text(**arguments)
                self.assertEqual(caught.exception.status, status)
                self.assertIn(message, str(caught.exception))
        with self.assertRaises(TypeError):
            edita.edit_text(text=b"bytes")

    def test_bad_script_line_names_file_and_line(self):
        path = self.script("type ab\njump 3\n")
        with self.assertRaises(edita.Error) as caught:
            edita.edit_text(script=path)
        self.assertEqual(caught.exception.status, edita.Status.SCRIPT)
        self.assertTrue(str(caught.exception).startswith(path + ":2: "), str(caught.exception))

    def test_package_that_cannot_be_loaded(self):
        # The runtime's own search finds this build's packages after EDITA_PACKAGE_PATH's
        # folders: a folder put first whose package file is no library.
        edita.shutdown()
        impostor = tempfile.mkdtemp(prefix="edita_impostor_")
        self.addCleanup(shutil.rmtree, impostor)
        with open(os.path.join(impostor, "PKG_LUM00731.so"), "w") as f:
            f.write("x" * 200)
        saved = os.environ.get("EDITA_PACKAGE_PATH")
        os.environ["EDITA_PACKAGE_PATH"] = impostor
        try:
            with self.assertRaises(edita.Error) as caught:
                edita.edit_text(script=self.script("key Return\n"))
        finally:
            if saved is None:
                del os.environ["EDITA_PACKAGE_PATH"]
            else:
                os.environ["EDITA_PACKAGE_PATH"] = saved
        self.assertEqual(caught.exception.status, edita.Status.PACKAGE)
        self.assertIn("cannot load package 'PKG_LUM00731'", str(caught.exception))
        self.assertIn("invalid ELF header", str(caught.exception))
        self.assertEqual(edita.edit_text(text="a", script=self.script("key Return\n")).ending, edita.Ending.ENTERED)

    def test_missing_package(self):
        # The library and the runtime in a tree none of whose folders holds the packages.
        tree = os.path.realpath(os.environ["EDITA_TEST_WITHOUT_PACKAGES_DIR"])
        code = ("import edita\ntry:\n  edita.edit_text(script=%r)\nexcept edita.Error as e:\n  print(e.status.name, e)\n"
                % self.script("key Return\n"))
        status, out, err = run_python(code, EDITA_LIBRARY=os.path.join(tree, "lib", "libedita.so.1"),
                                      EDITA_PACKAGE_PATH="/nonexistent/edita")
        self.assertEqual(status, 0, err)
        self.assertIn("PACKAGE cannot load package 'PKG_LUM00731': PKG_LUM00731.so is in none of the package folders "
                      "(/nonexistent/edita, %s/lib/edita, %s/lib, " % (tree, tree), out)

    def test_library_version(self):
        self.assertRegex(edita.library_version(), r"^\d+\.\d+\.\d+$")

    def test_none_is_null_and_nul_is_refused(self):
        # None is C's NULL: the dialog's own title, an empty text.
        self.assertEqual(edita.edit_text(title=None, text=None, script=self.script("key Return\n")),
                         edita.Result("", edita.Ending.ENTERED))
        # A C string would end at the NUL: refused rather than cut short.
        cases = [dict(text="abc\0def"), dict(title="T\0"), dict(backend="headless\0x"),
                 dict(script=self.script("key Return\n") + "\0.txt"), dict(speech="en\0us")]
        for arguments in cases:
            with self.subTest(**arguments):
                with self.assertRaises(ValueError) as caught:
                    edita.edit_text(**arguments)
                self.assertIn("NUL", str(caught.exception))
        with self.assertRaises(ValueError):
            edita.set_application_name("a\0b")

    def test_package_info(self):
        info = edita.package_info()
        self.assertTrue(info.startswith("Pkg_Lum00731 ("), info)
        self.assertIn("\n  language 0x0416, code page 1252\n", info)
        self.assertIn("\n  requires: _dll\n", info)

    def test_finish_speech_with_nothing_said_returns(self):
        self.assertIsNone(edita.finish_speech(0.5))
        with self.assertRaises(edita.Error) as caught:
            edita.finish_speech(-1)
        self.assertEqual(caught.exception.status, edita.Status.ARGUMENT)

    def test_application_name(self):
        # The platform's diagnostics begin with the program's name: by default the script's,
        # else the one set. Speech with no audio output is one such diagnostic.
        program = os.path.join(self.folder, "kiosk_form.py")
        code = ("import sys, edita\nif len(sys.argv) > 1: edita.set_application_name(sys.argv[1])\n"
                "edita.edit_text(text='a', script=%r, speech=True)\n" % self.script("key Return\n"))
        with open(program, "w", encoding="utf-8") as f:
            f.write(code)
        quiet = dict(EDITA_SPEECH_RECORD="", PULSE_SERVER="", XDG_RUNTIME_DIR="/nonexistent")
        for arguments, name in [([], "kiosk_form"), (["Balcão"], "Balcão")]:
            with self.subTest(name=name):
                run = subprocess.run([sys.executable, program] + arguments, env=dict(os.environ, **quiet),
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(run.stderr.startswith(name + ": speech: "), run.stderr)

    def test_speech_is_finished_at_exit(self):
        # The exit waits for the last words only where a dialog spoke.
        script = self.script("key Return\n")
        code = ("import edita\nedita.edit_text(text='a', script=%r, speech=SPEECH)\n"
                "finish = edita._library.edita_finish_speech\n"
                "def watched(ms):\n  print('finish_speech', ms)\n  return finish(ms)\n"
                "edita._library.edita_finish_speech = watched\n" % script)
        said = os.path.join(self.folder, "said")
        for speech, printed in [("'en-us'", "finish_speech 10000\n"), ("None", ""), ("False", "")]:
            with self.subTest(speech=speech):
                status, out, err = run_python(code.replace("SPEECH", speech), EDITA_SPEECH_RECORD=said,
                                              EDITA_SPEECH="0")
                self.assertEqual(status, 0, err)
                self.assertEqual(out, printed)


def run_python(code, **environment):
    """Runs code in a fresh interpreter; returns its exit status and outputs."""
    env = dict(os.environ)
    env.pop("EDITA_LIBRARY", None)
    env.update(environment)
    run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


class DeclarationsTest(unittest.TestCase):
    # The C header, which declares the values the module's enums map.
    HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, os.pardir,
                          "api", "c", "include", "edita", "edita.h")

    def test_endings_and_statuses_are_those_of_the_header(self):
        import re
        with open(self.HEADER, encoding="utf-8") as f:
            header = f.read()
        def enum(name):
            block = re.search(r"typedef enum %s \{(.*?)\} %s;" % (name, name), header, re.S).group(1)
            return {n: int(v) for n, v in re.findall(r"\b(EDITA_[A-Z_]+) = (\d+)", block)}
        # Every ending of the header, each under its name.
        self.assertEqual({"EDITA_" + ending.name: ending.value for ending in edita.Ending}, enum("edita_ending"))
        declared = enum("edita_status")
        for status in edita.Status:
            name = "EDITA_OK" if status is edita.Status.OK else "EDITA_ERROR_" + status.name
            with self.subTest(status=status.name):
                self.assertEqual(declared.get(name), status.value)


class LibraryTest(unittest.TestCase):
    # The build tree's library folder, from the module's own build-tree lookup.
    LIBDIR = os.environ["EDITA_TEST_LIBDIR"]

    def test_found_in_an_installed_tree(self):
        # The module and the layout file the install puts beside it, in the install's folders.
        prefix = tempfile.mkdtemp(prefix="edita_prefix_")
        self.addCleanup(shutil.rmtree, prefix)
        site = os.path.join(prefix, os.environ["EDITA_TEST_INSTALL_PYTHONDIR"])
        libdir = os.path.join(prefix, os.environ["EDITA_TEST_INSTALL_LIBDIR"])
        os.makedirs(os.path.join(site, "edita"))
        os.makedirs(libdir, exist_ok=True)
        shutil.copy(edita.__file__, os.path.join(site, "edita", "__init__.py"))
        shutil.copy(os.environ["EDITA_TEST_INSTALLED_LAYOUT"], os.path.join(site, "edita", "_layout.py"))
        for name in os.listdir(self.LIBDIR):
            if ".so" in name:
                os.symlink(os.path.join(self.LIBDIR, name), os.path.join(libdir, name))
        status, out, err = run_python(
            "import edita; r = edita.edit_text(text='a', backend='headless'); print(edita._library._name, r.ending.name)",
            PYTHONPATH=site)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "%s CLOSED\n" % os.path.join(libdir, "libedita.so.1"))

    def test_library_that_cannot_be_found(self):
        code = "import edita\ntry:\n  edita.edit_text()\nexcept edita.Error as e:\n  print(e.status.name, e)\n"
        status, out, err = run_python(code, EDITA_LIBRARY="/nonexistent/libedita.so.1")
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith("PACKAGE cannot find libedita.so.1 (looked for /nonexistent/libedita.so.1;"), out)


if __name__ == "__main__":
    unittest.main()
