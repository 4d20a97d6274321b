/*
 * Reads a device answer by field position, starting from cleared fields so nothing of the previous
 * answer remains.
 */
#include "sat/viva_sat_resposta.h"

#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Text that is not an integer counts as 0.
int InteiroOuZero(const std::string& s) { return static_cast<int>(TextoParaInteiro(s).value_or(0)); }

}  // namespace

void TVIVaSATResposta::Clear() {
    FRetornoLst.clear();
    FRetornoStr.clear();
    FnumeroSessao = 0;
    FcodigoDeRetorno = 0;
    FcodigoDeErro = 0;
    FcodigoSEFAZ = 0;
    FmensagemRetorno.clear();
    FmensagemSEFAZ.clear();
}

void TVIVaSATResposta::SetRetornoStr(const std::string& valor) {
    Clear();
    FRetornoStr = valor;
    // Only "|" separates: no quoting, blanks stay in the fields.
    if (!valor.empty()) FRetornoLst = DividirTexto(valor, "|");
    const size_t n = FRetornoLst.size();

    if (n >= 2) {
        FnumeroSessao = InteiroOuZero(FRetornoLst[0]);
        FcodigoDeRetorno = InteiroOuZero(FRetornoLst[1]);
    }

    size_t i = 2;
    if (n >= 3) {
        const std::string erro = Trim(FRetornoLst[2]);
        // Exactly four digits mark the optional error field and move the messages one place on:
        // "7|06000|1234|Ok|0|Fim" gives error 1234 and message "Ok", while "7|08000|Ok|0|Fim" has
        // its message in field 2.
        if (erro.size() == 4 && ContemSoDigitos(erro)) {
            FcodigoDeErro = InteiroOuZero(erro);
            i = 3;
        }
    }

    // So five fields are needed without an error field, six with one.
    if (n >= i + 3) {
        FmensagemRetorno = Trim(FRetornoLst[i]);
        FcodigoSEFAZ = InteiroOuZero(FRetornoLst[i + 1]);
        FmensagemSEFAZ = Trim(FRetornoLst[i + 2]);
    } else {
        FmensagemRetorno = valor;
    }
}

}  // namespace pdv
