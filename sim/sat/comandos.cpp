// The fifteen commands of the simulated device: what each checks, what it
// changes in the state folder and the answer it gives, in the field layouts
// of the SAT return string. Messages go out in Windows-1252 unless the
// control file asks for UTF-8.
#include <dirent.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "nucleo.h"

namespace satsim {

namespace {

// Serialises the exports within one process, guarding g_respostas and the state handled by
// Executar. Other processes are held off by the folder lock of PastaEstado.
std::mutex g_mu;
// One buffer per export: its text stays valid until that export's next call.
std::array<std::string, 15> g_respostas;

// The device's clock: the fixed one of the control file, or the local time.
std::tm Agora(const Valores& controle) {
    // Zero-filled first: with a fixed clock only the six date and time fields are set, so tm_wday,
    // tm_yday and the others stay 0.
    std::tm t{};
    const auto it = controle.find("relogio");
    // The length and digit checks come first because std::stoi throws on text that isn't a number.
    // A malformed value falls back to local time.
    if (it != controle.end() && it->second.size() == 14 && SoDigitos(it->second)) {
        const std::string& r = it->second;
        // tm counts years from 1900 and months from 0, so 20240131123456 gives tm_year 124, tm_mon
        // 0 and tm_mday 31.
        t.tm_year = std::stoi(r.substr(0, 4)) - 1900;
        t.tm_mon = std::stoi(r.substr(4, 2)) - 1;
        t.tm_mday = std::stoi(r.substr(6, 2));
        t.tm_hour = std::stoi(r.substr(8, 2));
        t.tm_min = std::stoi(r.substr(10, 2));
        t.tm_sec = std::stoi(r.substr(12, 2));
        return t;
    }
    const std::time_t agora = std::time(nullptr);
    localtime_r(&agora, &t);
    return t;
}

// Draws a number from 0 to n - 1 out of four random bytes; n must be positive. A failing generator
// throws, which Executar turns into the 099 answer.
int Sorteio(int n) {
    unsigned char b[4];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("SAT simulado: falha no sorteio");
    // The first byte is widened to uint32_t before the shift, since a byte of 0x80 or more moved
    // 24 places doesn't fit a signed int.
    const uint32_t v = (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return static_cast<int>(v % static_cast<uint32_t>(n));
}

// Hashes 16 random bytes and keeps the first 32 hex digits, so the salt is plain text that fits a
// line of estado.txt.
std::string SalAleatorio() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("SAT simulado: falha no sorteio");
    return Sha256Hex(std::string_view(reinterpret_cast<char*>(b), sizeof b)).substr(0, 32);
}

// Digest of the salt followed by the code. Without a salt in the state the code is hashed alone,
// so changing or dropping the salt makes the stored hashes stop matching.
std::string HashCodigo(const Valores& e, const std::string& codigo) {
    const auto sal = e.find("sal");
    return Sha256Hex((sal == e.end() ? std::string() : sal->second) + codigo);
}

// Working set of one call. Commands change estado in memory only, and Executar writes it back
// after the command returns, so an exception leaves estado.txt as it was. The folder is held by
// reference and must outlive this object.
struct Comando {
    PastaEstado& pasta;
    Valores estado;
    Valores controle;
    std::tm agora{};
    int sessao = 0;
    std::unique_ptr<Chaves> chaves;

    // An empty stored value counts as missing and gives the default, so a key can be cleared
    // without being erased.
    std::string Valor(const char* chave, const char* padrao = "") const {
        const auto it = estado.find(chave);
        return it == estado.end() || it->second.empty() ? padrao : it->second;
    }
    bool Ligado(const char* chave) const {
        const auto it = controle.find(chave);
        return it != controle.end() && it->second == "1";
    }
    std::string Msg(const std::string& texto) const {
        return Ligado("mensagens_utf8") ? texto : Utf8ParaLatin1(texto);
    }
    // Builds the keys at the first request and keeps them for the rest of the call; commands that
    // don't need them never construct Chaves.
    const Chaves& ChavesDoSAT() {
        if (!chaves) chaves = std::make_unique<Chaves>(pasta);
        return *chaves;
    }
    std::string S() const { return std::to_string(sessao); }
    // "<sessão>|<código>|<mensagem>|||": the form of every answer without
    // the error field.
    std::string Simples(const std::string& codigo, const std::string& mensagem) const {
        return S() + "|" + codigo + "|" + Msg(mensagem) + "|||";
    }
    // "<sessão>|<código>|<erro>|<mensagem>||": a refused sale or cancellation.
    std::string ComErro(const std::string& codigo, const std::string& erro,
                        const std::string& mensagem) const {
        return S() + "|" + codigo + "|" + erro + "|" + Msg(mensagem) + "||";
    }
    bool Ativado() const { return Valor("ativado") == "S"; }
    // 0 means unblocked and 2 is what BloquearSAT sets. Text that isn't a number reads as 0.
    int Bloqueio() const { return std::atoi(Valor("bloqueio", "0").c_str()); }
    // The first test makes a code that was never stored fail for every input. The qual parameter
    // lets TrocarCodigoDeAtivacao check the emergency code the same way.
    bool CodigoConfere(const std::string& codigo, const char* qual = "codigo_ativacao") const {
        return !Valor(qual).empty() && HashCodigo(estado, codigo) == Valor(qual);
    }
    // The result points into this Comando's estado and chaves, so it is valid only while the
    // Comando lives. Each call draws a new cNF from 0 to 999999.
    Emissao ParaEmissao(int nCFe) {
        Emissao e;
        e.estado = &estado;
        e.chaves = &ChavesDoSAT();
        e.agora = agora;
        e.nCFe = nCFe;
        e.cNF = Sorteio(1000000);
        return e;
    }
    // Reads the number without advancing it; the sale and the cancellation store the next one
    // after they succeed. Anything outside 1 to 999999 restarts at 1.
    int ProximoCFe() const {
        const int n = std::atoi(Valor("proximo_cfe", "1").c_str());
        return n < 1 || n > 999999 ? 1 : n;
    }
};

struct Recusa {
    std::string sufixo;  // the last three digits of the return code
    std::string erro;
    std::string mensagem;
};

// The refusals every command that carries the activation code shares.
std::optional<Recusa> Conferir(const Comando& c, const std::string* codigo, bool exigeDesbloqueado) {
    if (!c.Ativado()) return Recusa{"002", "1002", "SAT ainda não ativado"};
    if (codigo && !c.CodigoConfere(*codigo)) return Recusa{"001", "1001", "Código de ativação inválido"};
    if (exigeDesbloqueado && c.Bloqueio() != 0) return Recusa{"006", "1006", "SAT bloqueado"};
    return std::nullopt;
}

// Joins the command's two digits to the shared suffix: 13 and 002 give 13002. The erro value is
// dropped because this form has no field for it.
std::string RecusaSimples(const Comando& c, const char* prefixo, const Recusa& r) {
    return c.Simples(std::string(prefixo) + r.sufixo, r.mensagem);
}

std::string RecusaComErro(const Comando& c, const char* prefixo, const Recusa& r) {
    return c.ComErro(std::string(prefixo) + r.sufixo, r.erro, r.mensagem);
}

// An error that carries its own retorno keeps that suffix and its message. Otherwise the suffix is
// 010 with a general introduction, so a sale answers 06010. The comErro flag picks the layout with
// or without the error field.
std::string RecusaDeConteudo(const Comando& c, const char* prefixo, const ErroConteudo& e, bool comErro) {
    const std::string codigo = std::string(prefixo) + (e.retorno.empty() ? "010" : e.retorno);
    const std::string msg =
        e.retorno.empty() ? std::string("Erro de validação do conteúdo: ") + e.what() : e.what();
    return comErro ? c.ComErro(codigo, e.erro, msg) : c.Simples(codigo, msg);
}

// ---------------------------------------------------------------------------

std::string AssociarAssinatura(Comando& c, const std::string& codigo, const std::string& cnpjs,
                               const std::string& assinatura) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "13", *r);
    // Punctuation is dropped before counting. The 28 digits are two CNPJs of 14 each: the software
    // house first, then the taxpayer, which must equal the one stored at activation.
    const std::string d = Digitos(cnpjs);
    if (d.size() != 28 || d.substr(14) != c.Valor("cnpj"))
        return c.Simples("13004", "CNPJ da software house ou do contribuinte inválido");
    if (Aparar(assinatura).empty()) return c.Simples("13005", "Assinatura do AC inválida");
    c.estado["cnpj_sh"] = d.substr(0, 14);
    c.estado["assinatura_sh"] = Aparar(assinatura);
    return c.Simples("13000", "Assinatura do AC Registrada");
}

std::string AtivarSAT(Comando& c, int subComando, const std::string& codigo, const std::string& cnpj,
                      int cUF) {
    // Activation happens once per state folder: a repeated call is refused before its arguments
    // are looked at, so it can't replace the CNPJ or the code.
    if (c.Ativado()) return c.Simples("04003", "SAT já ativado");
    if (subComando < 1 || subComando > 3) return c.Simples("04005", "Subcomando inválido");
    if (Aparar(codigo).empty()) return c.Simples("04001", "Código de ativação inválido");
    if (!SoDigitos(cnpj) || cnpj.size() != 14) return c.Simples("04004", "CNPJ do contribuinte inválido");
    if (cUF < 11 || cUF > 53) return c.Simples("04006", "Código da UF inválido");
    // A salt already in the state is kept, so hashes made with it still match. It has to be in
    // place before HashCodigo reads it below.
    if (c.Valor("sal").empty()) c.estado["sal"] = SalAleatorio();
    c.estado["ativado"] = "S";
    c.estado["cnpj"] = cnpj;
    c.estado["cuf"] = Zeros(cUF, 2);
    c.estado["codigo_ativacao"] = HashCodigo(c.estado, codigo);
    c.estado["ativado_em"] = Carimbo(c.agora);
    // Builds the keys now, not at the first sale. If that throws, estado.txt isn't written and the
    // device stays unactivated.
    c.ChavesDoSAT();
    return c.Simples("04000", "Ativado corretamente");
}

std::string AtualizarSoftwareSAT(Comando& c, const std::string& codigo) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "14", *r);
    return c.Simples("14000", "Software atualizado com sucesso");
}

std::string BloquearSAT(Comando& c, const std::string& codigo) {
    // Asks for an unblocked device, so blocking twice answers 16006 and leaves the stored value
    // alone.
    if (auto r = Conferir(c, &codigo, true)) return RecusaSimples(c, "16", *r);
    c.estado["bloqueio"] = "2";
    return c.Simples("16000", "Equipamento SAT bloqueado com sucesso");
}

std::string DesbloquearSAT(Comando& c, const std::string& codigo) {
    // Passes false for the block test; with true a blocked device would be refused here and could
    // not be unblocked.
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "17", *r);
    if (c.Bloqueio() == 0) return c.Simples("17004", "SAT não está bloqueado");
    // Only the value 2 can be undone by this command. Another non-zero value, set in the state
    // folder by other means, stays in force.
    if (c.Bloqueio() != 2) return c.Simples("17005", "Bloqueio não pode ser desfeito pelo contribuinte");
    c.estado["bloqueio"] = "0";
    return c.Simples("17000", "Equipamento SAT desbloqueado com sucesso");
}

std::string EnviarDadosVenda(Comando& c, const std::string& codigo, const std::string& dados) {
    if (auto r = Conferir(c, &codigo, true)) return RecusaComErro(c, "06", *r);
    DocumentoEmitido d;
    // The number is only reserved in this variable. When the content is refused the state isn't
    // touched, and the next sale uses the same number.
    const int nCFe = c.ProximoCFe();
    try {
        d = EmitirVenda(dados, c.ParaEmissao(nCFe));
    } catch (const ErroConteudo& e) {
        return RecusaDeConteudo(c, "06", e, true);
    }
    // Wraps after the six-digit limit: 999998 gives 999999, and 999999 gives 1.
    c.estado["proximo_cfe"] = std::to_string(nCFe % 999999 + 1);
    // The ultima_ keys describe the last sale, which CancelarUltimaVenda checks against. The
    // ultimo_cfe key follows the last document of either kind, so a cancellation moves it too.
    c.estado["ultima_chave"] = d.chave;
    c.estado["ultima_dEmi"] = d.dEmi;
    c.estado["ultima_hEmi"] = d.hEmi;
    c.estado["ultima_vCFe"] = d.vCFe;
    c.estado["ultima_dest"] = d.cpfCnpj;
    c.estado["ultima_ie"] = d.ie;
    c.estado["ultima_im"] = d.im;
    c.estado["ultima_cancelada"] = "N";
    c.estado["ultimo_cfe"] = d.chave;
    c.estado["dh_cfe"] = d.timestamp;
    // Written by the first sale only and left alone by later ones; the status answer reports it.
    if (c.Valor("primeira_chave").empty()) c.estado["primeira_chave"] = d.chave;
    std::string r = c.S() + "|06000|0000|" + c.Msg("Emitido com sucesso + conteúdo notas.") + "||";
    // The sale has already been counted and recorded in the state at this point. The switch only
    // leaves the document fields out of the answer.
    if (c.Ligado("sem_cfe")) return r;
    return r + "|" + Base64(d.xml) + "|" + d.timestamp + "|CFe" + d.chave + "|" + d.vCFe + "|" + d.cpfCnpj +
           "|" + d.assinaturaQRCODE;
}

std::string CancelarUltimaVenda(Comando& c, const std::string& codigo, const std::string& chave,
                                const std::string& dados) {
    if (auto r = Conferir(c, &codigo, true)) return RecusaComErro(c, "07", *r);
    // The caller sends the key with its CFe prefix, while the state holds it without. The empty
    // test covers a device that has sold nothing.
    if (c.Valor("ultima_chave").empty() || chave != "CFe" + c.Valor("ultima_chave"))
        return c.ComErro("07007", "1020", "A chave informada não é a do último CF-e emitido");
    if (c.Valor("ultima_cancelada") == "S")
        return c.ComErro("07007", "1021", "O último CF-e já foi cancelado");
    DocumentoEmitido d;
    const int nCFe = c.ProximoCFe();
    try {
        d = EmitirCancelamento(chave, dados, c.ParaEmissao(nCFe));
    } catch (const ErroConteudo& e) {
        return RecusaDeConteudo(c, "07", e, true);
    }
    // A cancellation takes a number from the same sequence as the sales, so after sale 7 its
    // cancellation is 8 and the next sale is 9.
    c.estado["proximo_cfe"] = std::to_string(nCFe % 999999 + 1);
    // The ultima_chave key stays as it is, so cancelling the same sale again is answered with
    // error 1021 and not 1020.
    c.estado["ultima_cancelada"] = "S";
    c.estado["ultimo_cfe"] = d.chave;
    c.estado["dh_cfe"] = d.timestamp;
    return c.S() + "|07000|0000|" + c.Msg("Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.") +
           "|||" + Base64(d.xml) + "|" + d.timestamp + "|CFe" + d.chave + "|" + d.vCFe + "|" + d.cpfCnpj +
           "|" + d.assinaturaQRCODE;
}

std::string ComunicarCertificadoICPBRASIL(Comando& c, const std::string& codigo,
                                          const std::string& certificado) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "05", *r);
    if (Aparar(certificado).empty()) return c.Simples("05004", "Certificado inválido");
    // Stored as received, without trimming, and written straight away: unlike changes to estado,
    // it stays even if a later step of the call throws.
    GravarArquivo(c.pasta.Arquivo("certificado_icp.txt"), certificado);
    return c.Simples("05000", "Certificado transmitido com sucesso");
}

std::string ConfigurarInterfaceDeRede(Comando& c, const std::string& codigo, const std::string& dados) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "12", *r);
    Valores campos;
    std::string mascarado;
    if (!LerConfiguracaoRede(dados, campos, mascarado))
        return c.Simples("12004", "Dados de configuração da rede inválidos");
    // The secrets of the network stay out of the state folder.
    GravarArquivo(c.pasta.Arquivo("rede.xml"), mascarado);
    // Erases the whole previous configuration first. Otherwise a field absent from the new one,
    // such as a fixed address after a change to DHCP, would survive. Here rfind with position 0 is
    // a test for the prefix.
    for (auto it = c.estado.begin(); it != c.estado.end();)
        it = it->first.rfind("rede_", 0) == 0 ? c.estado.erase(it) : std::next(it);
    for (const auto& [k, v] : campos) c.estado["rede_" + k] = v;
    return c.Simples("12000", "Rede Configurada com Sucesso");
}

// One file per session number, padded to six digits: session 42 is sessoes/000042.txt. A reused
// number replaces the earlier answer.
std::string ArquivoSessao(const Comando& c, long long sessao) {
    return c.pasta.Arquivo("sessoes/" + Zeros(sessao, 6) + ".txt");
}

// Gives back the stored answer byte for byte, with the session number it was first given under and
// not that of this query. It was encoded when stored, so it doesn't pass through Msg again.
std::string ConsultarNumeroSessao(Comando& c, const std::string& codigo, int consultada) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "11", *r);
    bool existe = false;
    std::string guardada;
    // A negative number is not looked up and ends as a session that doesn't exist.
    if (consultada >= 0) guardada = LerArquivo(ArquivoSessao(c, consultada), &existe);
    if (!existe || c.Ligado("consulta_11003")) return c.Simples("11003", "Sessão não existe");
    return guardada;
}

// Answers without asking for activation or a code, so it also works on a new or blocked device.
std::string ConsultarSAT(Comando& c) { return c.Simples("08000", "SAT em operação"); }

std::string ConsultarStatusOperacional(Comando& c, const std::string& codigo) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "10", *r);
    const Chaves& chaves = c.ChavesDoSAT();
    // Only IPFIX reports the configured addresses; the other LAN types report the constants below.
    const bool fixo = c.Valor("rede_tipoLan", "DHCP") == "IPFIX";
    // Callers read these 28 fields by position. Index 22, the second ultimo_cfe, is the one
    // removed for the shorter form, so adding a field before it means changing that index as well.
    std::vector<std::string> f = {
        c.S(),
        "10000",
        c.Msg("Resposta com Sucesso"),
        "",
        "",
        Zeros(std::atoll(c.Valor("numero_serie", "900000001").c_str()), 9),
        c.Valor("rede_tipoLan", "DHCP"),
        fixo ? c.Valor("rede_lanIP") : "192.168.0.20",
        "00:16:3E:5A:10:01",
        fixo ? c.Valor("rede_lanMask") : "255.255.255.0",
        fixo ? c.Valor("rede_lanGW") : "192.168.0.1",
        fixo ? c.Valor("rede_lanDNS1") : "192.168.0.1",
        fixo ? c.Valor("rede_lanDNS2") : "8.8.8.8",
        "CONECTADO",
        "ALTO",
        "2 GB",
        "64 MB",
        Carimbo(c.agora),
        "01.00.00",
        c.Valor("versao_layout", "0.07"),
        c.Valor("ultimo_cfe"),
        c.Valor("primeira_chave"),
        c.Valor("ultimo_cfe"),
        c.Valor("dh_cfe"),
        Carimbo(c.agora),
        chaves.EmissaoCertificado(),
        chaves.VencimentoCertificado(),
        std::to_string(c.Bloqueio()),
    };
    // The older 27-field form has no LISTA_FINAL.
    if (c.Ligado("status_27")) f.erase(f.begin() + 22);
    std::string r;
    // Puts the separator before every field but the first, so the answer doesn't end in a bar.
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "|" : "") + f[i];
    return r;
}

std::string ExtrairLogs(Comando& c, const std::string& codigo) {
    if (auto r = Conferir(c, &codigo, false)) return RecusaSimples(c, "15", *r);
    // Simples ends in three bars, which makes the log the sixth field. This call's own log line is
    // added after the command returns and so isn't included; a missing log gives an empty field.
    return c.Simples("15000", "Transferência completa") + Base64(LerArquivo(c.pasta.Arquivo("log.txt")));
}

std::string TesteFimAFim(Comando& c, const std::string& codigo, const std::string& dados) {
    if (auto r = Conferir(c, &codigo, true)) return RecusaSimples(c, "09", *r);
    DocumentoEmitido d;
    // Takes the number the next sale would get and leaves it there, so the test and the following
    // sale can show the same one.
    const int nCFe = c.ProximoCFe();
    try {
        d = EmitirVenda(dados, c.ParaEmissao(nCFe));
    } catch (const ErroConteudo& e) {
        return RecusaDeConteudo(c, "09", e, false);
    }
    // A test consumes no number and is not the last sale.
    return c.Simples("09000", "Emitido com sucesso") + Base64(d.xml) + "|" + d.timestamp + "|" +
           Zeros(nCFe, 6) + "|CFe" + d.chave;
}

std::string TrocarCodigoDeAtivacao(Comando& c, const std::string& codigo, int opcao, const std::string& novo,
                                   const std::string& confirmacao) {
    // Conferir isn't used here because the code to check depends on opcao, which has to be
    // validated first.
    if (!c.Ativado()) return c.Simples("18002", "SAT ainda não ativado");
    if (opcao != 1 && opcao != 2) return c.Simples("18005", "Opção inválida");
    if (!c.CodigoConfere(codigo, opcao == 1 ? "codigo_ativacao" : "codigo_emergencia"))
        return c.Simples("18001",
                         opcao == 1 ? "Código de ativação inválido" : "Código de emergência inválido");
    // Only the test for emptiness trims. The two copies are compared exactly, and the code is
    // hashed with any spaces it has.
    if (Aparar(novo).empty() || novo != confirmacao)
        return c.Simples("18004", "Confirmação do novo código de ativação não confere");
    // Uses the existing salt and replaces the activation code only; the stored emergency code
    // still works with the same salt.
    c.estado["codigo_ativacao"] = HashCodigo(c.estado, novo);
    return c.Simples("18000", "Código de ativação alterado com sucesso");
}

// ---------------------------------------------------------------------------

std::string Arg(const std::vector<Argumento>& a, size_t i) {
    return i < a.size() ? a[i].valor : std::string();
}
int ArgInt(const std::vector<Argumento>& a, size_t i) { return std::atoi(Arg(a, i).c_str()); }

// Position 0 of the arguments is the session number, so commands read from 1. The index is the one
// each export passes and must agree with prefixos in Executar. The default branch is index 14, as
// larger ones have already failed at g_respostas.
std::string Despachar(Comando& c, int indice, const std::vector<Argumento>& a) {
    switch (indice) {
        case 0:
            return AssociarAssinatura(c, Arg(a, 1), Arg(a, 2), Arg(a, 3));
        case 1:
            return AtivarSAT(c, ArgInt(a, 1), Arg(a, 2), Arg(a, 3), ArgInt(a, 4));
        case 2:
            return AtualizarSoftwareSAT(c, Arg(a, 1));
        case 3:
            return BloquearSAT(c, Arg(a, 1));
        case 4:
            return CancelarUltimaVenda(c, Arg(a, 1), Arg(a, 2), Arg(a, 3));
        case 5:
            return ComunicarCertificadoICPBRASIL(c, Arg(a, 1), Arg(a, 2));
        case 6:
            return ConfigurarInterfaceDeRede(c, Arg(a, 1), Arg(a, 2));
        case 7:
            return ConsultarNumeroSessao(c, Arg(a, 1), ArgInt(a, 2));
        case 8:
            return ConsultarSAT(c);
        case 9:
            return ConsultarStatusOperacional(c, Arg(a, 1));
        case 10:
            return DesbloquearSAT(c, Arg(a, 1));
        case 11:
            return EnviarDadosVenda(c, Arg(a, 1), Arg(a, 2));
        case 12:
            return ExtrairLogs(c, Arg(a, 1));
        case 13:
            return TesteFimAFim(c, Arg(a, 1), Arg(a, 2));
        default:
            return TrocarCodigoDeAtivacao(c, Arg(a, 1), ArgInt(a, 2), Arg(a, 3), Arg(a, 4));
    }
}

// What the device received, in order; codes as their SHA-256.
void RegistrarChamada(const PastaEstado& pasta, const char* funcao, const std::vector<Argumento>& args) {
    // Base64 keeps each argument on one line whatever bytes it holds. Arguments marked segredo are
    // recorded only as a digest, and each call overwrites the previous record.
    std::string s = std::string("funcao=") + funcao + "\n";
    for (const Argumento& a : args)
        s += a.nome + "=" + Base64(a.segredo ? "sha256:" + Sha256Hex(a.valor) : a.valor) + "\n";
    GravarArquivo(pasta.Arquivo("ultima_chamada.txt"), s);
}

// Keeps the answers of the last sessions only.
void PodarSessoes(const PastaEstado& pasta) {
    const std::string dir = pasta.Arquivo("sessoes");
    std::vector<std::pair<long long, std::string>> arquivos;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            // Skips the folder's own entries and other hidden names.
            if (e->d_name[0] == '.') continue;
            struct stat st {};
            const std::string p = dir + "/" + e->d_name;
            if (::stat(p.c_str(), &st) == 0)
                arquivos.emplace_back(
                    static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, p);
        }
        ::closedir(d);
    }
    // Pruning starts above 1000 files and goes down to 900, so deletions come in batches: with
    // 1001 files the oldest 101 go.
    if (arquivos.size() <= 1000) return;
    // The pairs sort by modification time in nanoseconds, oldest first, with the path settling
    // ties.
    std::sort(arquivos.begin(), arquivos.end());
    for (size_t i = 0; i + 900 < arquivos.size(); ++i) ::unlink(arquivos[i].second.c_str());
}

// Changes only the text before the first bar: 42 becomes 43, and 999999 wraps to 0. A first field
// that isn't all digits counts as 0 and becomes 1.
std::string TrocarSessao(const std::string& resposta) {
    const auto p = resposta.find('|');
    const std::string primeiro = resposta.substr(0, p);
    const long long s = SoDigitos(primeiro) ? std::stoll(primeiro) : 0;
    return std::to_string((s + 1) % 1000000) + (p == std::string::npos ? "" : resposta.substr(p));
}

}  // namespace

// Runs one command from lock to stored answer. The folder lock lasts until the try block ends, so
// reading the state, changing it and writing it back form one unit across processes.
const char* Executar(int indice, const char* funcao, int numeroSessao, const std::vector<Argumento>& args) {
    std::lock_guard trava(g_mu);
    // Outside the try block: an index beyond 14 throws to the caller, as there is no buffer to
    // hold an error text.
    std::string& buffer = g_respostas.at(static_cast<size_t>(indice));
    const std::string pastaEstado = PastaPadrao();
    try {
        // Read before the folder lock is taken, so the delay doesn't hold up other processes. The
        // control values used by the command are read again under the lock.
        const Valores controle0 = LerValores(pastaEstado + "/controle.txt");
        if (const auto it = controle0.find("atraso_ms"); it != controle0.end())
            ::usleep(static_cast<useconds_t>(std::max(0, std::atoi(it->second.c_str()))) * 1000);

        PastaEstado pasta(pastaEstado);
        Comando c{pasta,
                  LerValores(pasta.Arquivo("estado.txt")),
                  LerValores(pasta.Arquivo("controle.txt")),
                  {},
                  numeroSessao,
                  nullptr};
        c.agora = Agora(c.controle);
        // Recorded before the command runs, so a call that ends in an exception can still be
        // inspected.
        RegistrarChamada(pasta, funcao, args);

        std::string resposta = Despachar(c, indice, args);

        // A session query isn't stored. Its answer belongs to another session, and saving it could
        // overwrite the answer kept under this call's number.
        if (indice != 7) {
            GravarArquivo(ArquivoSessao(c, numeroSessao), resposta);
            PodarSessoes(pasta);
        }
        // Only the return code, the second field, goes to the log, not the message or the
        // document.
        const auto campos = Dividir(resposta, '|');
        AcrescentarArquivo(pasta.Arquivo("log.txt"), Carimbo(c.agora) + " sessao " + Zeros(numeroSessao, 6) +
                                                         " " + funcao + " -> " +
                                                         (campos.size() > 1 ? campos[1] : "") + "\r\n");
        // Written last among the command's results: an exception before this line discards the
        // changes in estado, though files already written stay.
        GravarValores(pasta.Arquivo("estado.txt"), c.estado);

        // Applied after the true answer was stored, so ConsultarNumeroSessao can still recover it.
        // The value uma removes itself from the control file after one use, while sempre stays.
        const auto sessaoErrada = c.controle.find("sessao_errada");
        if (sessaoErrada != c.controle.end() &&
            (sessaoErrada->second == "uma" || sessaoErrada->second == "sempre")) {
            resposta = TrocarSessao(resposta);
            if (sessaoErrada->second == "uma") {
                c.controle.erase(sessaoErrada);
                GravarValores(pasta.Arquivo("controle.txt"), c.controle);
            }
        }
        // The command has taken effect by now, and only its answer is lost. This switch wins over
        // resposta_vazia.
        if (c.Ligado("ponteiro_nulo")) return nullptr;
        if (c.Ligado("resposta_vazia")) resposta.clear();
        buffer = std::move(resposta);
    } catch (const std::exception& e) {
        // The operation's "unknown error", in its own form.
        static const char* const prefixos[15] = {"13", "04", "14", "16", "07", "05", "12", "11",
                                                 "08", "10", "17", "06", "15", "09", "18"};
        // Indexes 4 and 11, cancellation and sale, are the two whose answers have an error field.
        const bool comErro = indice == 4 || indice == 11;
        // Sale 42 gives 42|06099|1099|message||. The text is converted without asking
        // mensagens_utf8, because the failure may have come before the control file was read.
        buffer = std::to_string(numeroSessao) + "|" + prefixos[indice] + "099|" + (comErro ? "1099|" : "") +
                 Utf8ParaLatin1(std::string("Erro desconhecido: ") + e.what()) + (comErro ? "||" : "|||");
    }
    return buffer.c_str();
}

}  // namespace satsim
