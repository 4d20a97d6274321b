"""The include-layer check on a small tree: each rule caught, and the
includes that follow the layers let through."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "verificar_camadas.py")

# platform <- nfe_model <- app_core <- app_ui; two test programs, one of them
# compiling a helper source beside its tests.
ALVOS = [
    ("platform", "STATIC_LIBRARY", "platform", "p.cpp", ""),
    ("nfe_model", "STATIC_LIBRARY", "nfe_model", "m.cpp", "platform"),
    ("app_core", "STATIC_LIBRARY", "app/core", "c.cpp", "nfe_model;Lib::Externa"),
    ("app_ui", "STATIC_LIBRARY", "app/ui", "u.cpp", "app_core;Qt6::Widgets"),
    ("a_tests", "EXECUTABLE", "tests/a", "a_test.cpp", "platform"),
    ("b_tests", "EXECUTABLE", "tests/b", "b_test.cpp;apoio.cpp", "nfe_model"),
]
ARQUIVOS = {
    "platform/p.cpp": '#include "platform/p.h"\n#include <string>\n',
    "platform/p.h": "",
    "platform/colecao.h": "",
    "nfe_model/m.cpp": '#include "m.h"\n#include "platform/colecao.h"\n',
    "nfe_model/m.h": "",
    "app/core/c.cpp": '#include "app/core/c.h"\n#include "nfe_model/m.h"\n',
    "app/core/c.h": "",
    "app/ui/u.cpp": '#include "app/ui/u.h"\n#include "app/core/c.h"\n',
    "app/ui/u.h": "",
    # An inline helper of tests/b, included by the tests of a too.
    "tests/b/inline_apoio.h": '#include "platform/p.h"\n',
    "tests/b/apoio.cpp": '#include "tests/b/apoio.h"\n',
    "tests/b/apoio.h": "",
    "tests/b/b_test.cpp": '#include "tests/b/apoio.h"\n#include "tests/b/inline_apoio.h"\n',
    "tests/a/a_test.cpp": '#include "tests/b/inline_apoio.h"\n#include "platform/p.h"\n',
}


def verificar(extras):
    """(exit code, output) of the check on the tree with `extras` ({file: text appended})."""
    with tempfile.TemporaryDirectory() as raiz:
        for nome, texto in ARQUIVOS.items():
            os.makedirs(os.path.join(raiz, os.path.dirname(nome)), exist_ok=True)
            with open(os.path.join(raiz, nome), "w") as f:
                f.write(texto + extras.get(nome, ""))
        alvos = os.path.join(raiz, "alvos.tsv")
        with open(alvos, "w") as f:
            for nome, tipo, pasta, fontes, ligacoes in ALVOS:
                f.write(f"{nome}\t{tipo}\t{os.path.join(raiz, pasta)}\t{fontes}\t{ligacoes}\n")
        r = subprocess.run([sys.executable, SCRIPT, raiz, alvos], capture_output=True, text=True)
        return r.returncode, r.stdout


class VerificarCamadasTeste(unittest.TestCase):
    def test_arvore_em_camadas_passa(self):
        self.assertEqual(verificar({}), (0, "includes follow the layers\n"))

    def test_cada_regra_acusa_o_include(self):
        casos = [
            ("platform/p.cpp", '#include "app/core/c.h"\n', "platform/p.cpp: includes app/core/c.h: an app/ header"),
            ("tests/a/a_test.cpp", '#include "app/core/c.h"\n', "an app/ header outside app/"),
            ("app/core/c.h", '#include "app/ui/u.h"\n', "app/core/c.h: includes app/ui/u.h: app/core includes app/ui"),
            ("platform/p.h", '#include "nfe_model/m.h"\n',
             "platform/p.h: includes nfe_model/m.h of nfe_model, which platform does not link"),
            # A header-only file of a library belongs to it.
            ("tests/a/a_test.cpp", '#include "nfe_model/m.h"\n', "which a_tests does not link"),
            # A helper compiled by one test program is not the other's.
            ("tests/a/a_test.cpp", '#include "tests/b/apoio.h"\n',
             "includes tests/b/apoio.h of b_tests, which a_tests does not link"),
            # An inline helper answers for every target that includes it.
            ("tests/b/inline_apoio.h", '#include "nfe_model/m.h"\n',
             "tests/b/inline_apoio.h: includes nfe_model/m.h of nfe_model, which a_tests does not link"),
            ("tests/b/inline_apoio.h", '#include <app/ui/u.h>\n', "an app/ header outside app/"),
        ]
        for arquivo, include, esperado in casos:
            with self.subTest(arquivo=arquivo, include=include):
                codigo, saida = verificar({arquivo: include})
                self.assertEqual(codigo, 1, saida)
                self.assertIn(esperado, saida)
                self.assertIn("1 include(s) against the layers", saida)


if __name__ == "__main__":
    unittest.main()
