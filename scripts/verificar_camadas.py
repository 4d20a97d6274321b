#!/usr/bin/env python3
"""Checks that every include of the project points down its layers.

    verificar_camadas.py <source folder> <targets file written by CMake>

Three rules, each include of each file of a target checked against them:
  - an app/ header is included only from app/ and its tests (tests/app/);
  - app/core includes nothing of app/ui;
  - a target includes only files of targets that its link graph reaches
    (itself included).
Prints each include that breaks a rule and exits 1 when there is any.
"""

import os
import re
import sys

EXTENSOES_FONTE = (".cpp", ".cc", ".c")
EXTENSOES_CABECALHO = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
NOME = re.compile(r"[A-Za-z0-9_.+:-]+")


def ler_alvos(caminho, raiz):
    """{target: (type, sources under the source folder, names it links)}"""
    alvos = {}
    with open(caminho, encoding="utf-8") as f:
        for linha in f:
            campos = linha.rstrip("\n").split("\t")
            if len(campos) != 5:
                raise ValueError(f"{caminho}: not a target line: {linha!r}")
            nome, tipo, origem, fontes, ligacoes = campos
            arquivos = set()
            for fonte in filter(None, fontes.split(";")):
                if "$<" in fonte:
                    continue
                arquivo = os.path.realpath(os.path.join(origem, fonte))
                if os.path.commonpath([arquivo, raiz]) == raiz:
                    arquivos.add(os.path.relpath(arquivo, raiz))
            alvos[nome] = (tipo, arquivos, NOME.findall(ligacoes))
    return alvos


def alcance(alvos):
    """{target: every target its link graph reaches, itself included}"""
    resultado = {}
    for nome in alvos:
        visto, pendentes = {nome}, [nome]
        while pendentes:
            for ligado in alvos[pendentes.pop()][2]:
                if ligado in alvos and ligado not in visto:
                    visto.add(ligado)
                    pendentes.append(ligado)
        resultado[nome] = visto
    return resultado


def donos_proprios(alvos):
    """{file: the targets it belongs to} for the sources and the headers in their folders.

    A header belongs to the targets that compile the source of its name, or
    else to the libraries with sources in its folder. A header of neither
    kind (the inline helpers of a tests folder) belongs to no target: it is
    part of whatever includes it.
    """
    por_fonte, pastas, bibliotecas = {}, set(), {}
    for nome, (tipo, arquivos, _) in alvos.items():
        for arquivo in arquivos:
            por_fonte.setdefault(arquivo, set()).add(nome)
            pastas.add(os.path.dirname(arquivo))
            if tipo != "EXECUTABLE":
                bibliotecas.setdefault(os.path.dirname(arquivo), set()).add(nome)
    donos = dict(por_fonte)
    for pasta in pastas:
        for nome in os.listdir(pasta or "."):
            if not nome.endswith(EXTENSOES_CABECALHO):
                continue
            base = os.path.join(pasta, os.path.splitext(nome)[0])
            fontes = [por_fonte[base + e] for e in EXTENSOES_FONTE if base + e in por_fonte]
            donos[os.path.join(pasta, nome)] = set().union(*fontes) if fontes else bibliotecas.get(pasta, set())
    return donos


def incluidos(arquivo):
    """The project files that `arquivo` includes, as paths from the source folder."""
    with open(arquivo, encoding="utf-8", errors="replace") as f:
        texto = f.read()
    for delimitador, nome in INCLUDE.findall(texto):
        candidatos = [nome]  # every target's include folder is the source folder
        if delimitador == '"':
            candidatos.insert(0, os.path.join(os.path.dirname(arquivo), nome))
        for candidato in map(os.path.normpath, candidatos):
            if not candidato.startswith("..") and os.path.isfile(candidato):
                yield candidato
                break


def dentro(arquivo, pasta):
    return arquivo.startswith(pasta + "/")


def violacoes(alvos):
    """Each include against the layers, as a line to print; run from the source folder."""
    donos = donos_proprios(alvos)
    inclusoes = {arquivo: list(incluidos(arquivo)) for arquivo in donos}
    # A header of no target takes the targets of the files that include it.
    efetivos = {arquivo: set(d) for arquivo, d in donos.items()}
    pendentes = list(inclusoes)
    while pendentes:
        arquivo = pendentes.pop()
        for incluido in inclusoes[arquivo]:
            if donos.get(incluido) or efetivos[arquivo] <= efetivos.setdefault(incluido, set()):
                continue
            efetivos[incluido] |= efetivos[arquivo]
            if incluido not in inclusoes:
                inclusoes[incluido] = list(incluidos(incluido))
            pendentes.append(incluido)
    alcancados = alcance(alvos)
    for arquivo in sorted(inclusoes):
        for incluido in inclusoes[arquivo]:
            if dentro(incluido, "app") and not (dentro(arquivo, "app") or dentro(arquivo, "tests/app")):
                yield f"{arquivo}: includes {incluido}: an app/ header outside app/"
            elif dentro(arquivo, "app/core") and dentro(incluido, "app/ui"):
                yield f"{arquivo}: includes {incluido}: app/core includes app/ui"
            elif donos.get(incluido):
                for meu in sorted(efetivos[arquivo]):
                    if not donos[incluido] & alcancados[meu]:
                        yield (f"{arquivo}: includes {incluido} of {', '.join(sorted(donos[incluido]))},"
                               f" which {meu} does not link")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    raiz = os.path.realpath(argv[1])
    alvos = ler_alvos(argv[2], raiz)
    os.chdir(raiz)
    erros = list(violacoes(alvos))
    for erro in erros:
        print(erro)
    print(f"{len(erros)} include(s) against the layers" if erros else "includes follow the layers")
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
