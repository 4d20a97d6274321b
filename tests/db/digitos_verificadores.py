#!/usr/bin/env python3
"""Checks the check digits of Brazilian codes, written apart from the
program's own validators. Arguments are KIND=VALUE with KIND one of cnpj,
cpf, gtin, ie-sp (state registration of Sao Paulo, industry and trade) and
ibge (7-digit municipality code). Exits 1 naming every value that fails."""
import sys


def cnpj(v):
    if len(v) != 14 or not v.isdigit() or len(set(v)) == 1:
        return False
    def dv(base, pesos):
        r = sum(int(d) * p for d, p in zip(base, pesos)) % 11
        return 0 if r < 2 else 11 - r
    p1 = [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]
    d1 = dv(v[:12], p1)
    d2 = dv(v[:12] + str(d1), [6] + p1)
    return v[12:] == f"{d1}{d2}"


def cpf(v):
    if len(v) != 11 or not v.isdigit() or len(set(v)) == 1:
        return False
    def dv(base):
        n = len(base) + 1
        return sum(int(d) * (n - i) for i, d in enumerate(base)) * 10 % 11 % 10
    d1 = dv(v[:9])
    d2 = dv(v[:9] + str(d1))
    return v[9:] == f"{d1}{d2}"


def gtin(v):
    if len(v) not in (8, 12, 13, 14) or not v.isdigit():
        return False
    corpo = v[:-1][::-1]
    soma = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(corpo))
    return (10 - soma % 10) % 10 == int(v[-1])


def ie_sp(v):
    if len(v) != 12 or not v.isdigit():
        return False
    d1 = sum(int(d) * p for d, p in zip(v[:8], [1, 3, 4, 5, 6, 7, 8, 10])) % 11 % 10
    d2 = sum(int(d) * p for d, p in zip(v[:11], [3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2])) % 11 % 10
    return int(v[8]) == d1 and int(v[11]) == d2


def ibge(v):
    if len(v) != 7 or not v.isdigit():
        return False
    soma = 0
    for d, p in zip(v[:6], [1, 2, 1, 2, 1, 2]):
        x = int(d) * p
        soma += x // 10 + x % 10
    return (10 - soma % 10) % 10 == int(v[6])


CHECKS = {"cnpj": cnpj, "cpf": cpf, "gtin": gtin, "ie-sp": ie_sp, "ibge": ibge}


def main(args):
    falhas = []
    for a in args:
        tipo, _, valor = a.partition("=")
        if tipo not in CHECKS or not CHECKS[tipo](valor):
            falhas.append(a)
    for f in falhas:
        print("invalid:", f)
    return 1 if falhas or not args else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
