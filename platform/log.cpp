/*
 * Appends time-stamped lines to a daily log file, and replaces secret values in a line with a
 * fixed mask. MascararValores passes one copy of the line through the element scan and then the
 * pair scan for each name. GravarLog does not mask, so a caller with secrets has to mask its text
 * first.
 */
#include "platform/log.h"

#include <cctype>
#include <mutex>

#include "platform/arquivos.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

std::mutex g_mu;

// Changes bytes one for one, so a position found in the lower-case copy is the same in the
// original; both scans rely on that.
std::string Minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ParteDeNome(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// <nome ...>conteúdo</nome>, with or without a namespace prefix.
void MascararElementos(std::string& s, const std::string& nome) {
    size_t p = 0;
    for (;;) {
        // Made again on each pass, since a replacement shifts the positions after it.
        const std::string m = Minusculas(s);
        p = m.find(nome, p);
        if (p == std::string::npos) return;
        const size_t fimNome = p + nome.size();
        size_t abre = p;
        while (abre > 0 && ParteDeNome(m[abre - 1]) && m[abre - 1] != '.') --abre;
        // Steps back over a namespace prefix: in "<ns:senha>" p is 4, abre moves to 1, and the "<"
        // at 0 then confirms the tag.
        if (abre > 0 && m[abre - 1] == ':') {
            --abre;
            while (abre > 0 && ParteDeNome(m[abre - 1])) --abre;
        } else if (abre != p) {
            p = fimNome;
            continue;
        }
        const bool ehAbertura = abre > 0 && m[abre - 1] == '<' && fimNome < m.size() &&
                                (m[fimNome] == '>' || std::isspace(static_cast<unsigned char>(m[fimNome])));
        if (!ehAbertura) {
            p = fimNome;
            continue;
        }
        const size_t ini = m.find('>', fimNome);
        if (ini == std::string::npos || m[ini - 1] == '/') {
            p = fimNome;
            continue;
        }
        // Built from abre, so the closing tag has to carry the same prefix.
        const std::string fecho = "</" + m.substr(abre, fimNome - abre) + ">";
        const size_t fim = m.find(fecho, ini + 1);
        if (fim == std::string::npos) {
            // The element goes on past this line: mask to its end.
            s.replace(ini + 1, s.size() - ini - 1, kSegredoMascarado);
            return;
        }
        s.replace(ini + 1, fim - ini - 1, kSegredoMascarado);
        p = ini + 1 + std::char_traits<char>::length(kSegredoMascarado);
    }
}

// nome=valor, nome: valor, "nome":"valor", nome="valor".
void MascararPares(std::string& s, const std::string& nome) {
    size_t p = 0;
    for (;;) {
        const std::string m = Minusculas(s);
        p = m.find(nome, p);
        if (p == std::string::npos) return;
        size_t q = p + nome.size();
        // Only whole names count: "senha" is passed over inside "senha2".
        if ((p > 0 && ParteDeNome(m[p - 1])) || (q < m.size() && ParteDeNome(m[q]))) {
            p = q;
            continue;
        }
        if (q < m.size() && (m[q] == '"' || m[q] == '\'')) ++q;
        while (q < m.size() && m[q] == ' ') ++q;
        if (q >= m.size() || (m[q] != '=' && m[q] != ':')) {
            p = q;
            continue;
        }
        ++q;
        while (q < m.size() && m[q] == ' ') ++q;
        size_t fim;
        // A quoted value runs to the next quote of the same kind, so blanks and commas inside are
        // masked too; without one, it runs to the end of the line.
        if (q < m.size() && (m[q] == '"' || m[q] == '\'')) {
            ++q;
            fim = m.find(m[q - 1], q);
            if (fim == std::string::npos) fim = m.size();
        } else {
            // "senha=abc&x=1" gives q 6 and fim 9, hence "senha=******&x=1".
            fim = m.find_first_of("&;|, \t\r\n<", q);
            if (fim == std::string::npos) fim = m.size();
        }
        s.replace(q, fim - q, kSegredoMascarado);
        p = q + std::char_traits<char>::length(kSegredoMascarado);
    }
}

}  // namespace

std::string PastaLog() { return PastaApp("LOG"); }

void GravarLog(std::string_view texto, std::string_view prefixo) {
    try {
        // Taken once, so the date in the file name and the line's time stamp agree around
        // midnight.
        const TDateTime agora = Agora();
        const std::string arquivo =
            PastaLog() + std::string(prefixo) + "_" + FormatDateTime("yyyymmdd", agora) + ".log";
        std::string linha = FormatDateTime("dd/mm/yyyy hh:nn:ss:zzz", agora) + " - ";
        linha.append(texto);
        linha += '\n';
        // Locked for the append alone, so that lines from two threads do not mix.
        std::lock_guard l(g_mu);
        AcrescentarArquivo(arquivo, linha);
    } catch (...) {
    }
}

std::string MascararSegredo(std::string_view valor) {
    return valor.empty() ? std::string() : kSegredoMascarado;
}

std::string MascararValores(std::string_view linha, const std::vector<std::string>& nomes) {
    std::string s(linha);
    for (const auto& n : nomes) {
        // An empty name matches at any position without moving the scan on, which could keep the
        // loops from ending.
        if (n.empty()) continue;
        const std::string nome = Minusculas(n);
        MascararElementos(s, nome);
        MascararPares(s, nome);
    }
    return s;
}

}  // namespace pdv
