// The fifteen exports of the SAT maker's library, with their exact names and
// argument order: 32-bit integers and zero-terminated byte strings in, a
// pointer to the library's own text out. Built once more without
// ConsultarSAT (SAT_SIMULADO_SEM_CONSULTARSAT) for the binding-error case.
#include <string>
#include <vector>

#include "nucleo.h"

// C linkage keeps the names unmangled for callers that look them up by name, and default
// visibility exports them even when the build hides symbols.
#define SAT_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

// A null pointer becomes empty text, since building a std::string from null is undefined. Commands
// therefore can't tell null from empty.
std::string T(const char* s) { return s ? s : ""; }

satsim::Argumento Texto(const char* nome, const char* valor) { return {nome, T(valor), false}; }
// The mark affects only the call record, where RegistrarChamada writes a digest. The command
// itself receives the real text.
satsim::Argumento Segredo(const char* nome, const char* valor) { return {nome, T(valor), true}; }
// Integers travel as decimal text and are read back by ArgInt.
satsim::Argumento Inteiro(const char* nome, int valor) { return {nome, std::to_string(valor), false}; }

}  // namespace

// The order inside the braces is a contract with Despachar, which picks arguments by position: 1
// is the code, 2 the CNPJs and 3 the signature. The names are used only in the call record.
SAT_EXPORTA const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
                                           const char* CNPJvalue, const char* assinaturaCNPJs) {
    return satsim::Executar(
        0, "AssociarAssinatura", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao),
         Texto("CNPJvalue", CNPJvalue), Texto("assinaturaCNPJs", assinaturaCNPJs)});
}

// The code sits at position 2 here, after subComando, while the other commands that take one have
// it at position 1.
SAT_EXPORTA const char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao,
                                  const char* CNPJ, int cUF) {
    return satsim::Executar(
        1, "AtivarSAT", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Inteiro("subComando", subComando),
         Segredo("codigoDeAtivacao", codigoDeAtivacao), Texto("CNPJ", CNPJ), Inteiro("cUF", cUF)});
}

// Checks only activation and the code, and works on a blocked device as well.
SAT_EXPORTA const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao) {
    return satsim::Executar(
        2, "AtualizarSoftwareSAT", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao)});
}

// After it succeeds, sales, cancellations and end-to-end tests are refused with suffix 006 until
// DesbloquearSAT is called.
SAT_EXPORTA const char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
    return satsim::Executar(
        3, "BloquearSAT", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao)});
}

// The key is expected with its CFe prefix, as the sale answer gives it, and must be that of the
// last sale.
SAT_EXPORTA const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                            const char* dadosCancelamento) {
    return satsim::Executar(
        4, "CancelarUltimaVenda", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao),
         Texto("chave", chave), Texto("dadosCancelamento", dadosCancelamento)});
}

// The certificate is recorded in full in the call record, as it isn't marked as a secret.
SAT_EXPORTA const char* ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao,
                                                      const char* certificado) {
    return satsim::Executar(
        5, "ComunicarCertificadoICPBRASIL", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao),
         Texto("certificado", certificado)});
}

// The network configuration carries the network's passwords: recorded as
// its digest.
SAT_EXPORTA const char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                  const char* dadosConfiguracao) {
    return satsim::Executar(
        6, "ConfigurarInterfaceDeRede", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao),
         Segredo("dadosConfiguracao", dadosConfiguracao)});
}

// Two session numbers travel here: the first is this call's own, and cNumeroDeSessao is the one
// whose stored answer is wanted.
SAT_EXPORTA const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao,
                                              int cNumeroDeSessao) {
    return satsim::Executar(
        7, "ConsultarNumeroSessao", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao),
         Inteiro("cNumeroDeSessao", cNumeroDeSessao)});
}

#ifndef SAT_SIMULADO_SEM_CONSULTARSAT
// Keeps index 8 whether or not it is built, so leaving it out doesn't shift the numbers of the
// other exports.
SAT_EXPORTA const char* ConsultarSAT(int numeroSessao) {
    return satsim::Executar(8, "ConsultarSAT", numeroSessao, {Inteiro("numeroSessao", numeroSessao)});
}
#endif

// The answer has 28 fields, or 27 when the control file sets status_27.
SAT_EXPORTA const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao) {
    return satsim::Executar(
        9, "ConsultarStatusOperacional", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao)});
}

// Undoes only a block made by BloquearSAT; with no block in force it answers 17004.
SAT_EXPORTA const char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
    return satsim::Executar(
        10, "DesbloquearSAT", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao)});
}

// Success moves the sale counter and makes this the sale that CancelarUltimaVenda accepts.
SAT_EXPORTA const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao,
                                         const char* dadosVenda) {
    return satsim::Executar(11, "EnviarDadosVenda", numeroSessao,
                            {Inteiro("numeroSessao", numeroSessao),
                             Segredo("codigoDeAtivacao", codigoDeAtivacao), Texto("dadosVenda", dadosVenda)});
}

// The log comes back in Base64 as the last field of the answer.
SAT_EXPORTA const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
    return satsim::Executar(
        12, "ExtrairLogs", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao), Segredo("codigoDeAtivacao", codigoDeAtivacao)});
}

// Takes the same sale data as EnviarDadosVenda and issues a document from it, but its refusals use
// the form without the error field.
SAT_EXPORTA const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
    return satsim::Executar(13, "TesteFimAFim", numeroSessao,
                            {Inteiro("numeroSessao", numeroSessao),
                             Segredo("codigoDeAtivacao", codigoDeAtivacao), Texto("dadosVenda", dadosVenda)});
}

// With opcao 1 the first code is compared with the activation code, with 2 with the emergency
// code. All three codes are marked as secrets, so the record shows by equal digests whether the
// new code and its confirmation matched.
SAT_EXPORTA const char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia,
                                               int opcao, const char* novoCodigo,
                                               const char* confNovoCodigo) {
    return satsim::Executar(
        14, "TrocarCodigoDeAtivacao", numeroSessao,
        {Inteiro("numeroSessao", numeroSessao),
         Segredo("codigoDeAtivacaoOuEmergencia", codigoDeAtivacaoOuEmergencia), Inteiro("opcao", opcao),
         Segredo("novoCodigo", novoCodigo), Segredo("confNovoCodigo", confNovoCodigo)});
}
